#!/usr/bin/env bash
# The tests run sealed (scripts/sealed): first, without sending anything,
# that no interface that is up leads out of this network namespace (only
# loopback, and veth pairs with both ends here), and that the default route
# goes through such a pair (programs see a network); only then that a name
# lookup and a connect to an outside address, over IPv4 and IPv6, fail, and
# fail within seconds rather than hanging.
# Exits 77 (skipped) where scripts/sealed could not make the namespace
# outside CI and said so (RC_UNSEALED).
set -uo pipefail
if [ -n "${RC_UNSEALED:-}" ]; then
    echo "not sealed: scripts/sealed could not make a network namespace (it said why)"
    exit 77
fi
how="run the tests with scripts/sealed (scripts/test does)"
command -v ip >/dev/null || { echo "no ip command: cannot tell whether this is sealed"; exit 1; }

# Every interface: "N: NAME[@PEER]: <FLAGS> ...".
mapfile -t links < <(ip -o link show)
[ ${#links[@]} -gt 0 ] || { echo "no interfaces listed"; exit 1; }
names=()
for l in "${links[@]}"; do
    n=$(awk '{print $2}' <<<"$l")
    names+=("${n%:}")
done
here() {
    local n
    for n in "${names[@]}"; do [ "${n%@*}" = "$1" ] && return 0; done
    return 1
}
veths=()
for l in "${links[@]}"; do
    n=$(awk '{print $2}' <<<"$l")
    n=${n%:}
    dev=${n%@*}
    flags=$(grep -o '<[^>]*>' <<<"$l" | head -n 1)
    [ "$dev" = lo ] && continue
    # A device that is down sends nothing.
    grep -Eq '[<,]UP[,>]' <<<"$flags" || continue
    details=$(ip -o -d link show dev "$dev")
    if ! grep -qw veth <<<"$details"; then
        echo "not sealed: $dev is up and is not a veth end: $how"
        exit 1
    fi
    peer=${n#*@}
    if [ "$peer" = "$n" ] || grep -q 'link-netns' <<<"$details" || ! here "$peer"; then
        echo "not sealed: $dev's other end is in another namespace: $how"
        exit 1
    fi
    veths+=("$dev")
done
route=$(ip route show default)
via=$(grep -o 'dev [^ ]*' <<<"$route" | head -n 1 | cut -d' ' -f2)
if [ -z "$via" ] || ! printf '%s\n' "${veths[@]}" | grep -qx "$via"; then
    echo "no default route through a veth end here (programs would see no network): ${route:-none}"
    exit 1
fi
echo "sealed: interfaces ${names[*]}; default route: $route"

# Nothing can leave now; what tries must fail, and soon.
fail=0
try() {
    local what=$1
    shift
    local began rc took
    began=$(date +%s%N)
    out=$(timeout 10 "$@" 2>&1)
    rc=$?
    took=$((($(date +%s%N) - began) / 1000000))
    if [ $rc -eq 0 ]; then
        echo "FAILED: $what succeeded (${took} ms): $out"
        fail=1
    elif [ $rc -eq 124 ]; then
        echo "FAILED: $what still waiting after 10 s"
        fail=1
    else
        echo "refused: $what (${took} ms): ${out//$'\n'/ }"
    fi
}
try "a name lookup" getent ahosts sealed-probe.example.com
try "a connect to 198.51.100.7:80" bash -c 'exec 3<>/dev/tcp/198.51.100.7/80'
try "a connect to [2001:db8::7]:80" bash -c 'exec 3<>/dev/tcp/2001:db8::7/80'
exit $fail
