#pragma once
// Find by typing: the rules by which a typed text finds the bar's slots.
//
// A caption's words begin at its start and after every character that is
// neither a letter nor a digit (a space, "-", ".", "_", "(", ...), so "code"
// finds "VS Code" and "term" finds "x-term", but "code" does not find
// "VSCode". The typed text must begin one of those words and may run on
// past it ("vs co" finds "VS Code"). Letters compare by their Unicode case
// folding, both texts taken in their composed form: "straße" finds
// "STRASSE", "émile" finds "Émile".

#include <array>
#include <string>
#include <vector>

// Whether the typed text Typed (UTF-8) finds Caption (UTF-8). An empty
// Typed finds nothing.
bool CaptionFinds(const std::string& Caption, const std::string& Typed);

// The slots 1 to Last (at most 100) that Typed finds: their caption found,
// their program not empty (only those can start), in slot order.
std::vector<int> FindSlots(const std::array<std::string, 101>& Captions, const std::array<std::string, 101>& Programs,
                           const std::string& Typed, int Last = 100);
