// Makes the engine's socket objects by name: "UDP" an IUDP, "TCP" an ITCP
// (exact, upper case). The caller owns one reference and ends with Release().
#pragma once

class IUDP;
class ITCP;

// 0 for a null name or out pointer; 1 otherwise, also for an unknown name
// (which stores nothing). Exactly one of the two outs is written.
int CreateSocketByName(const char* name, void** out);
