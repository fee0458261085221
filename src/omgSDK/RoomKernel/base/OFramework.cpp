// The framework classes are aliases and thin options; this unit anchors the library.
#include "omgSDK/RoomKernel/base/OFramework.h"
