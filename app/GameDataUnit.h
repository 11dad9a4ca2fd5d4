#pragma once
// The main block, main form, start-up and main loop of the player.

// Runs the program; returns the process exit status.
int ProgramMain(int argc, char** argv);
