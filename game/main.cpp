// Axeway's entry point: reads the command line, then runs the game.
#include "game/app/Game.h"

int main(int argc, char** argv) { return Game::Main(argc, argv); }
