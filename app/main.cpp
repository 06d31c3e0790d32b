/*
 * Hands the process's arguments and exit code straight to Tovra.
 */
#include "app/Tovra.h"

int main(int argc, char** argv) { return Tovra(argc, argv); }
