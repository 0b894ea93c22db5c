// stagegen ASSETS_DIR: writes the twenty stages, the runner, the track props and
// the nine houses (outline and built) under ASSETS_DIR, from the layout table
// below. The output depends on nothing but this source, so the checked-in files
// can be compared byte for byte with a fresh run.
//
// Difficulty grows down the table: stage 1 is won by a runner who never steers;
// walls with side openings come in stage 3, tracks that leave the centre from
// stage 4 on; the track narrows and the openings shrink every few stages.
#include <cstdio>
#include <string>

#include "tools/stagegen/props.h"
#include "tools/stagegen/stages.h"

namespace {

using stagegen::StageLayout;

// The tokens are explained in stages.h (T trees, X rocks, W wall, B narrow track,
// . open stretch, _ spacer; lanes l, c, r).
const StageLayout kStages[] = {
    // n  width  gap   plan
    {1, 6.0f, 3.0f, "Tc Tc _ Tc Tc . Tc Xl Xr Tc . Tc Tc Tlr"},
    {2, 6.0f, 3.0f, "Tc Tc Wc Tl Tc Tr . Tc Xl Tc Xr Wc Tc Tlr . Tc"},
    {3, 6.0f, 3.0f, "Tc Tc _ Wl Tl Tc _ Wr Tr Tlr . Bcr16 Tc Tr _ Tc . Tlc Tc"},
    {4, 6.0f, 2.6f, "Tc Tlr . _ Wr Tr Tc _ Bl18 _ Tl Tl _ . Wc Tc Xc Tlr Tc"},
    {5, 6.0f, 2.6f, "Tl Tr . Tc Wl Xr Tl _ Br18 _ Tr Tr _ Wc Tlc . Xc Tlr Wr Tr Tc"},
    {6, 5.4f, 2.6f, "Tc Tc . Xc Tl Tr Wl Tl _ Blr20 _ Tl Tr _ _ Wc Tc . Xlr Tc Wr Tr Tlc"},
    {7, 5.4f, 2.6f, "Tlr Tc . Wr Xc Tr Tl _ Bc20 _ Tc Tc _ Wl Tl Xr Tc . Blr16 _ Tl Tr _ Wc Tc Tlr"},
    {8, 5.4f, 2.2f, "Tc Xc . Tl Tr Wl Tl Xlc Tr _ Br20 _ Tr Tr _ Wc Tc . Xlr Tc Wr Xc Tr Tlc"},
    {9, 5.4f, 2.2f, "Tl Tr . Wc Xlr Tc _ Bl16 _ Tl _ _ Wr Tr Tc . Bcr14 _ Tr Tc _ Wl Xc Tl Tlr Tc"},
    {10, 5.4f, 2.2f, "Tlr Tc . Wl Tl Wr Tr _ Blr20 _ Tl Tr _ _ Xc Tlr Wc Tc . Bc14 _ Tc _ _ Wl Xr Tl Tc Tlr"},
    {11, 4.8f, 2.2f, "Tc Tl . Tr Wr Xl Tr Wl Tl _ Br20 _ Tr Tr _ _ Wc Xlr Tc . Bl16 _ Tl _ _ Xc Tlr Wr Tr Tc"},
    {12, 4.8f, 2.2f,
     "Tl Tr . Xc Tlr Wc Xl Tr _ Blr22 _ Tl Tr _ _ _ Wl Tl Xr Tc . Bc16 _ Tc _ _ Wr Tr Xlc Tr "
     "Tlc"},
    {13, 4.8f, 1.9f,
     "Tc Tlr . Wl Xr Tl Wr Xl Tr _ Bl22 _ Tl Tl _ _ Wc Xlr Tc Tc . Br16 _ Tr _ _ Wl Xc Tl Tlr "
     "Tc"},
    {14, 4.8f, 1.9f,
     "Tlr Xc . Tl Wr Tr Wl Tl _ Bcr20 _ Tr Tc _ _ Xlc Tr Wc Tc . Blr22 _ Tl Tr _ _ _ Wr Xl Tr "
     "Tlc"},
    {15, 4.8f, 1.9f,
     "Tc Tl . Xlc Tr Wl Xr Tl Wc Tc _ Br22 _ Tr Tr _ _ Wl Tl Xc Tlr . Bc18 _ Tc _ _ _ Wr Xlc "
     "Tr Wl Tl Tc"},
    {16, 4.5f, 1.9f,
     "Tlr Wc . Xlr Tc Wl Xc Tl _ Blr24 _ Tl Tr _ _ _ Wr Tr Xl Tc Wc . Bl18 _ Tl _ _ _ Wc Xlr "
     "Tc Tlr"},
    {17, 4.5f, 1.7f,
     "Tc Tlr . Wr Xl Tr Wl Xr Tl _ Bc22 _ Tc Tc _ _ Wl Xc Tl Wr Tr . Blr24 _ Tl Tr _ _ _ Xc Wc "
     "Tc Tlr Wl Tl"},
    {18, 4.5f, 1.7f,
     "Tlr Xc . Tl Tr Wc Xlr Tc Wr Tr _ Bl24 _ Tl Tl _ _ _ Wc Tc Xlr Tc . Br22 _ Tr Tr _ _ Wl "
     "Xc Tl Wr Xl Tr Tlc"},
    {19, 4.5f, 1.7f,
     "Tc Xlr . Tc Wl Xc Tl Wr Xl Tr Wc Tc _ Bcr24 _ Tr Tc _ _ _ Xlc Tr Wl Tl . Blr26 _ Tl Tr _ "
     "_ _ _ Wc Xlr Tc Wr Tr Tlr"},
    {20, 4.5f, 1.7f,
     "Tlr Wc . Xlr Tc Wl Xcr Tl Wr Xlc Tr _ Bl24 _ Tl Tl _ _ _ Wc Xlr Tc Wr Tr . Bc22 _ Tc Tc "
     "_ _ Wl Xc Tl Wr Xl Tr _ Blr24 _ Tl Tr _ _ _ Wc Tlr"},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stagegen ASSETS_DIR\n");
    return 2;
  }
  stagegen::Output out;
  stagegen::addProps(out);
  stagegen::addHouses(out);
  std::printf("stage  length  width  gap  trees  rocks  walls  bridges  open  straight run\n");
  for (const StageLayout& layout : kStages) {
    stagegen::Json doc;
    stagegen::StageSummary s;
    std::string error;
    if (!stagegen::buildStage(layout, doc, s, error)) {
      std::fprintf(stderr, "stagegen: stage %d: %s\n", layout.number, error.c_str());
      return 1;
    }
    out.add("Prefabs/Stages/Stage" + std::to_string(layout.number) + ".json", doc);
    std::printf("%5d  %6.0f  %5.1f  %3.1f  %5d  %5d  %5d  %7d  %4d  %s with %d wood\n", layout.number, s.finishZ,
                layout.width, layout.gap, s.trees, s.rocks, s.walls, s.bridges, s.openSpots, s.straightEnd.c_str(),
                s.straightWood);
  }
  if (!out.writeTo(argv[1])) return 1;
  size_t bytes = 0;
  for (const auto& [path, text] : out.files()) bytes += text.size();
  std::printf("%zu files, %zu bytes\n", out.files().size(), bytes);
  return 0;
}
