#pragma once
// Texts of files written elsewhere (the names in a MIDI file, a file name) shown as UTF-8. A
// text that is valid UTF-8 is kept; any other is taken as Windows-1252, the code page most
// MIDI files of the Windows era were written in, so "M\xe9lodie" shows "Mélodie" and never a
// replacement character.

#include <string>
#include <string_view>

namespace grivo {

// True when `bytes` is well-formed UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF).
bool utf8_valide(std::string_view bytes);

// `bytes` as UTF-8: itself when valid UTF-8, else each byte read as Windows-1252 (the five
// bytes that code page leaves unassigned keep their Latin-1 code points).
std::string texte_affichable(std::string_view bytes);

} // namespace grivo
