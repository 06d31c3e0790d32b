#pragma once
// The program block: start-up and shut-down.

class TApplication;

// Sets the help file and creates the windows in order: the bar (the main
// window), the About box, the configuration window.
void StartTovra(TApplication& App);
// Destroys the windows in the reverse order of their creation.
void StopTovra(TApplication& App);
// The whole program: start-up, the message loop, shut-down. Exit code 0.
int Tovra(int argc, char** argv);
