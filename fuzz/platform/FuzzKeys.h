// The credentials key of the fuzz corpus: the seeds are sealed with it (Base64
// of 32 bytes, as the store writes its key file).
#pragma once

namespace fuzzkeys {
inline constexpr char kCredentialsKey[] = "cmMtZnV6ei1jcmVkZW50aWFscy1rZXktMzItYnl0ZXM=";
}
