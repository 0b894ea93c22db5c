// stagegen ASSETS_DIR: writes the twenty stages, the runner, the monsters and
// bystanders, the track props and the nine houses (outline and built) under
// ASSETS_DIR, from the layout table below. The output depends on nothing but this
// source, so the checked-in files can be compared byte for byte with a fresh run.
//
// Difficulty grows down the table: stage 1 is won by a runner who never steers;
// walls with side openings come in stage 3, tracks that leave the centre from
// stage 4 on; the track narrows and the openings shrink every few stages, and from
// stage 6 on things stand closer together (the spacing column), so the later
// stages hold more in fewer units and a steering player runs each in under 40 s.
// Bystanders stand on every stage; small monsters come in stage 3, big ones in
// stage 8, and from stage 16 on every stage has a big one. A monster stands on the
// side away from where the next obstacle or narrow stretch sends the runner, so a
// careful player gets past it (the first open stretch of a stage, reached with
// little wood, is the gentler one), and some stand behind a rock that cuts their
// view; only the last stretch of stage 20, before the narrow centre bridge, takes
// a toll from everyone.
#include <cstdio>
#include <string>

#include "game/app/GameInit.h"
#include "tools/stagegen/props.h"
#include "tools/stagegen/stages.h"

namespace {

using stagegen::StageLayout;

// The tokens are explained in stages.h (T trees, X rocks, W wall, B narrow track,
// . open stretch with who stands there: m small monster, M big monster, b bystander,
// x a rock to hide behind;
// _ spacer; lanes l, c, r).
const StageLayout kStages[] = {
    // n  width  gap  spacing  plan
    {1, 6.0f, 3.0f, 1.0f, "Tc Tc _ Tc Tc .bc Tc Xl Xr Tc .blcr Tc Tc Tlr"},
    {2, 6.0f, 3.0f, 1.0f, "Tc Tc Wc Tl Tc Tr .blr Tc Xl Tc Xr Wc Tc Tlr .bcc Tc"},
    {3, 6.0f, 3.0f, 1.0f, "Tc Tc _ Wl Tl Tc _ Wr Tr Tlr .bcl Bcr16 Tc Tr _ Tc .mlbr Tlc Tc"},
    {4, 6.0f, 2.6f, 1.0f, "Tc Tlr .mlbr _ Wr Tr Tc _ Bl18 _ Tl Tl _ .mrbcc Wc Tc Xc Tlr Tc"},
    {5, 6.0f, 2.6f, 1.0f, "Tc Tc .mrbl Tc Wl Xr Tl _ Br18 _ Tr Tr _ Wc Tlc .mlbc Xc Tlr Wr Tr Tc"},
    {6, 5.4f, 2.6f, 0.95f, "Tc Tc .mrbl Xc Tl Tr Wl Tl _ Blr20 _ Tl Tr _ _ Wc Tc .mlbcc Xlr Tc Wr Tr Tlc"},
    {7, 5.4f, 2.6f, 0.94f, "Tlr Tc .mlbr Wr Xc Tr Tl _ Bc20 _ Tc Tc _ Wl Tl Xr Tc .xlmlbr Blr16 _ Tl Tr _ Wc Tc Tlr"},
    {8, 5.4f, 2.2f, 0.93f, "Tc Xc .mrMrbl Tl Tr Wl Tl Xlc Tr _ Br20 _ Tr Tr _ Wc Tc .bcc Xlr Tc Wr Xc Tr Tlc"},
    {9, 5.4f, 2.2f, 0.92f, "Tl Tr .blr Wc Xlr Tc _ Bl16 _ Tl _ _ Wr Tr Tc .mlMlbr Bcr14 _ Tr Tc _ Wl Xc Tl Tlr Tc"},
    {10, 5.4f, 2.2f, 0.9f,
     "Tlr Tc .mrbl Wl Tl Wr Tr _ Blr20 _ Tl Tr _ _ Xc Tlr Wc Tc .mlbcc Bc14 _ Tc _ _ Wl Xr Tl Tc Tlr"},
    {11, 4.8f, 2.2f, 0.88f,
     "Tc Tl .mlbr Tr Wr Xl Tr Wl Tl _ Br20 _ Tr Tr _ _ Wc Xlr Tc .mrMrbl Bl16 _ Tl _ _ Xc Tlr Wr Tr Tc"},
    {12, 4.8f, 2.2f, 0.87f,
     "Tl Tr .bll Xc Tlr Wc Xl Tr _ Blr22 _ Tl Tr _ _ _ Wl Tl Xr Tc .mrbcc Bc16 _ Tc _ _ Wr Tr Xlc Tr Tlc"},
    {13, 4.8f, 1.9f, 0.86f,
     "Tc Tlr .mrbl Wl Xr Tl Wr Xl Tr _ Bl22 _ Tl Tl _ _ Wc Xlr Tc Tc .mlMlbr Br16 _ Tr _ _ Wl Xc Tl Tlr Tc"},
    {14, 4.8f, 1.9f, 0.85f,
     "Tlr Xc .xlmlbr Tl Wr Tr Wl Tl _ Bcr20 _ Tr Tc _ _ Xlc Tr Wc Tc .mrMrbl Blr22 _ Tl Tr _ _ _ Wr Xl Tr Tlc"},
    {15, 4.8f, 1.9f, 0.83f,
     "Tc Tl .mlMlbr Xlc Tr Wl Xr Tl Wc Tc _ Br22 _ Tr Tr _ _ Wl Tl Xc Tlr .mrbcc Bc18 _ Tc _ _ _ Wr Xlc Tr Wl Tl Tc"},
    {16, 4.5f, 1.9f, 0.82f,
     "Tlr Wc .bcc Xlr Tc Wl Xc Tl _ Blr24 _ Tl Tr _ _ _ Wr Tr Xl Tc Wc .mrMrbll Bl18 _ Tl _ _ _ Wc Xlr Tc Tlr"},
    {17, 4.5f, 1.7f, 0.8f,
     "Tc Tlr .xlmlbrr Wr Xl Tr Wl Xr Tl _ Bc22 _ Tc Tc _ _ Wl Xc Tl Wr Tr .mlMlbrr Blr24 _ Tl Tr _ _ _ Xc Wc Tc Tlr Wl "
     "Tl"},
    {18, 4.5f, 1.7f, 0.79f,
     "Tlr Xc .bcc Tl Tr Wc Xlr Tc Wr Tr _ Bl24 _ Tl Tl _ _ _ Wc Tc Xlr Tc .mlMlbrr Br22 _ Tr Tr _ _ Wl Xc Tl Wr Xl Tr "
     "Tlc"},
    {19, 4.5f, 1.7f, 0.77f,
     "Tc Xlr .xrmrbl Tc Wl Xc Tl Wr Xl Tr Wc Tc _ Bcr24 _ Tr Tc _ _ _ Xlc Tr Wl Tl .mlMlbrr Blr26 _ Tl Tr _ _ _ _ Wc "
     "Xlr "
     "Tc Wr Tr Tlr"},
    {20, 4.5f, 1.7f, 0.73f,
     "Tlr Wc .bcc Xlr Tc Wl Xcr Tl Wr Xlc Tr _ Bl24 _ Tl Tl _ _ _ Wc Xlr Tc Wr Tr .Mlmrbcc Bc22 _ Tc Tc _ _ Wl Xc Tl "
     "Wr Xl Tr _ Blr24 _ Tl Tr _ _ _ Wc Tlr"},
};

}  // namespace

int main(int argc, char** argv) {
  InitGame();
  if (argc != 2) {
    std::fprintf(stderr, "usage: stagegen ASSETS_DIR\n");
    return 2;
  }
  stagegen::Output out;
  stagegen::addProps(out);
  stagegen::addCharacters(out);
  stagegen::addHouses(out);
  std::printf("stage  length  width  gap  trees  rocks  walls  bridges  open  imps  brutes  folk  straight run\n");
  for (const StageLayout& layout : kStages) {
    stagegen::Json doc;
    stagegen::StageSummary s;
    std::string error;
    if (!stagegen::buildStage(layout, doc, s, error)) {
      std::fprintf(stderr, "stagegen: stage %d: %s\n", layout.number, error.c_str());
      return 1;
    }
    out.add("Prefabs/Stages/Stage" + std::to_string(layout.number) + ".json", doc);
    std::printf("%5d  %6.0f  %5.1f  %3.1f  %5d  %5d  %5d  %7d  %4d  %4d  %6d  %4d  %s with %d wood\n", layout.number,
                s.finishZ, layout.width, layout.gap, s.trees, s.rocks, s.walls, s.bridges, s.openSpots, s.smallMonsters,
                s.bigMonsters, s.bystanders, s.straightEnd.c_str(), s.straightWood);
  }
  if (!out.writeTo(argv[1])) return 1;
  size_t bytes = 0;
  for (const auto& [path, text] : out.files()) bytes += text.size();
  std::printf("%zu files, %zu bytes\n", out.files().size(), bytes);
  return 0;
}
