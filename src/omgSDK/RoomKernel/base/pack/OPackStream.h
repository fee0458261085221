// The account client's record cursor: the room client's CPackStream, of which
// the account records use the scalar steps, TextField and Position.
#pragma once

#include "RoomKernel/base/pack/CPackStream.h"

using COPackStream = CPackStream;
