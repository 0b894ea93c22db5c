// Axeway's entry point: reads the command line, then runs the game.
#include "game/app/Game.h"
#include "game/app/GameInit.h"

int main(int argc, char** argv) {
  InitGame();
  return Game::Main(argc, argv);
}
