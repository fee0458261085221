#!/usr/bin/env bash
# scripts/check-layers on a small tree of its own: a clean tree passes; with
# the rows' includes planted into it, each fails or passes as its row says (a
# failure names the planted file).
#   check_layers_test.sh [CHECK_LAYERS]
set -uo pipefail
checker=${1:-$(dirname "$0")/../../scripts/check-layers}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tree: one header in each folder the rows reach.
for d in src/platform/foundation src/platform/gfx src/platform/ui src/platform/testkit \
    src/crypto src/RoomKernel src/RoomKernel/base src/RoomKernel/base/pack src/RoomKernel/api \
    src/RoomKernel/push src/omgSDK/RoomKernel/base src/media/engine/common \
    src/media/engine/session src/media/micplayer src/model/items src/services/web \
    src/app/widgets src/app/base src/app/router src/app/room src/app/room/richtext \
    src/app/room/chat src/app/hall src/app/hall/list src/app/shell localservice/room \
    tools/driver tests/support tests/media fuzz/engine bench/media; do
    mkdir -p "$work/$d"
    printf '#pragma once\n#include <cstdint>\n#include <gtest/gtest.h>\n' >"$work/$d/H.h"
done

# Each row: the expectation, the file to plant and the include line it holds.
cases=(
    # The upward includes that must fail.
    "fail src/platform/foundation/Up.cpp #include \"platform/ui/H.h\""
    "fail src/RoomKernel/base/Up.cpp #include \"RoomKernel/push/H.h\""
    "fail src/media/engine/common/Up.cpp #include \"media/micplayer/H.h\""
    "fail src/RoomKernel/Up.cpp #include <services/web/H.h>"
    "fail src/app/widgets/Up.cpp #include \"app/base/H.h\""
    "fail src/app/hall/Up.cpp #include \"app/room/H.h\""
    "fail src/app/hall/list/Up.cpp #include <app/room/richtext/H.h>"
    "fail src/app/room/chat/Up.cpp #include \"app/hall/H.h\""
    "fail src/app/router/Up.cpp #include \"app/room/H.h\""
    "fail src/RoomKernel/base/pack/Up.cpp #include \"RoomKernel/api/H.h\""
    "fail src/RoomKernel/base/Up.cpp #include \"RoomKernel/H.h\""
    "fail src/media/micplayer/Up.cpp #include \"media/engine/common/H.h\""
    "fail src/media/engine/common/Up.cpp #include \"media/engine/session/H.h\""
    "fail src/platform/gfx/Up.cpp #include \"platform/testkit/H.h\""
    "fail src/crypto/Up.cpp #include \"RoomKernel/base/H.h\""
    # Screens never reach the kernels or the engine; the stand-ins only the platform.
    "fail src/app/base/Up.cpp #include \"RoomKernel/api/H.h\""
    "fail src/app/room/richtext/Up.cpp #include \"media/engine/common/H.h\""
    "fail localservice/room/Up.cpp #include \"crypto/H.h\""
    "fail fuzz/engine/Up.cpp #include \"tools/driver/H.h\""
    "fail tools/driver/Up.cpp #include \"tests/support/H.h\""
    # A folder nobody placed, and paths not named from src/.
    "fail src/platform/newplace/Up.cpp #include \"platform/foundation/H.h\""
    "fail src/app/room/Up.cpp #include \"../base/H.h\""
    "fail src/RoomKernel/base/Up.cpp #include \"pack/H.h\""
    # What the layering allows.
    "pass src/platform/ui/Down.cpp #include \"platform/foundation/H.h\""
    "pass src/RoomKernel/push/Down.cpp #include <RoomKernel/base/pack/H.h>"
    "pass src/RoomKernel/base/pack/Down.cpp #include \"RoomKernel/base/H.h\""
    "pass src/RoomKernel/Down.cpp #include \"RoomKernel/push/H.h\""
    "pass src/omgSDK/RoomKernel/base/Down.cpp #include \"RoomKernel/base/H.h\""
    "pass src/media/engine/session/Down.cpp #include \"media/engine/common/H.h\""
    "pass src/app/room/richtext/Down.cpp #include \"app/room/chat/H.h\""
    "pass src/app/room/chat/Down.cpp #include \"app/room/richtext/H.h\""
    "pass src/app/hall/list/Down.cpp #include \"app/router/H.h\""
    "pass src/app/widgets/Down.cpp #include \"services/web/H.h\""
    "pass src/app/shell/Down.cpp #include \"app/room/H.h\""
    "pass src/app/shell/Down.cpp #include \"RoomKernel/api/H.h\""
    "pass localservice/room/Down.cpp #include \"platform/foundation/H.h\""
    "pass tools/driver/Down.cpp #include \"localservice/room/H.h\""
    "pass tests/media/Down.cpp #include \"tests/support/H.h\""
    "pass bench/media/Down.cpp #include \"tests/support/H.h\""
    "pass src/model/items/Down.cpp #include <sys/socket.h>"
)

fail=0
if ! out=$("$checker" --root "$work" 2>&1); then
    echo "the clean tree fails:"; echo "$out"; exit 1
fi
# Every row planted at once, each in a file of its own (the row's number
# names it): one run must name each failing row's file and no passing one.
n=0
for row in "${cases[@]}"; do
    read -r want file include <<<"$row"
    n=$((n + 1))
    file="${file%.cpp}$n.cpp"
    mkdir -p "$(dirname "$work/$file")"
    printf '%s\n' "$include" >"$work/$file"
done
out=$("$checker" --root "$work" 2>&1)
rc=$?
[ $rc -ne 0 ] || { echo "the planted tree passes"; fail=1; }
n=0
for row in "${cases[@]}"; do
    read -r want file include <<<"$row"
    n=$((n + 1))
    file="${file%.cpp}$n.cpp"
    said=$(grep "^check-layers: $file:1: " <<<"$out")
    if [ "$want" = fail ]; then
        if [ -z "$said" ]; then
            echo "MISSED: $file: $include"; fail=1
        else
            echo "caught: $said"
        fi
    elif [ -n "$said" ]; then
        echo "WRONGLY FAILED: $file: $include"; echo "$said"; fail=1
    else
        echo "allowed: $file: $include"
    fi
done
exit $fail
