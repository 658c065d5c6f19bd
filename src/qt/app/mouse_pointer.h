#pragma once
// The window's mouse pointer: busy (hourglass) or normal. A state, not a stack: however many
// times the pointer was made busy, one return to normal shows the normal pointer again.

namespace grivo {

void pointeur_occupe(); // busy pointer; nothing more when it is already busy
void pointeur_normal(); // normal pointer; nothing when it is already normal
bool pointeur_est_occupe();

} // namespace grivo

namespace grivo {

// The busy pointer for the length of a handler, the normal one on every way out.
class BusyPointer {
public:
    BusyPointer() { pointeur_occupe(); }
    ~BusyPointer() { pointeur_normal(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace grivo
