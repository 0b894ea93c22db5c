#pragma once
// A stage from its plan: a line of tokens read from the start of the track to the
// finish, each placing things at the current distance and moving it on.
//
//   T<lanes>        trees in the lanes (l, c, r: left, centre, right)        +7
//   X<lanes>        rocks in the lanes                                        +7
//   W<lane>         a barrier wall across the track with one opening of the
//                   stage's gap width, centred on the lane                    +9
//   B<lanes><len>   from here on, for len units, the track is only the lanes
//                   named (adjacent lanes join; "lr" forks into two prongs set
//                   well apart, with a fence in the water between them); the
//                   tokens that follow go on as usual                          +0
//   .[<who><lanes>]...  open track, kept free for the characters; who stands
//                   there follows the dot, each letter with its lanes:
//                   m small monster, M big monster, b bystander, x a rock to
//                   hide behind (".mc", ".blr", ".xlmlbcc"); the ones named in
//                   one lane stand in a row, the first nearest the runner      +8
//   _               a short stretch of plain track                            +4
//
// The distances of every token but the open stretch (and the lengths of B) are
// multiplied by the stage's spacing: later stages pack the same kinds of things
// closer together, so they grow harder without growing longer. The runner starts
// at z = 0, the first token sits at z = 10, and the finish line comes 6 units
// after the last one. Everything must stand on the track, walls only where it
// has its full width.
#include <string>

#include "tools/stagegen/asset_writer.h"

namespace stagegen {

struct StageLayout {
  int number;
  float width;    // of the track; the three lanes split it evenly
  float gap;      // width of the opening in each barrier wall
  float spacing;  // how far apart the tokens stand, against the distances below (open stretches keep theirs)
  const char* plan;
};

/// What a stage holds, and how a runner who never steers fares on it (by counting, not physics).
struct StageSummary {
  float finishZ = 0;
  int trees = 0, rocks = 0, walls = 0, bridges = 0, openSpots = 0;
  int smallMonsters = 0, bigMonsters = 0, bystanders = 0;
  int straightWood = 0;     // the never-steering runner's wood where his run ends
  std::string straightEnd;  // "finish", "falls at z ..." or "runs out of wood at z ..."
};

/// Builds the stage template; false with a reason when the plan does not fit the track.
bool buildStage(const StageLayout& layout, Json& doc, StageSummary& summary, std::string& error);

}  // namespace stagegen
