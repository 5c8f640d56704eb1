#!/usr/bin/env bash
# Builds by hand the namespace layout that tests/support/NetLab makes for the tests:
#   netlab.sh up NAME      two homes behind masquerading routers and an internet between them
#   netlab.sh loss NAME NS DEV PERCENT   drop PERCENT % of packets arriving on DEV in NAME-NS
#   netlab.sh down NAME    removes every namespace NAME made
# Namespaces are NAME-homeA, NAME-routerA, NAME-internet, NAME-routerB, NAME-homeB; enter one with
# "ip netns exec NAME-homeA bash". Only namespaces are touched, never the machine's own interfaces.
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "netlab: needs root" >&2; exit 1; }
cmd="${1:-}"; name="${2:-}"
[ -n "$cmd" ] && [ -n "$name" ] || { sed -n '2,7p' "$0" >&2; exit 2; }

veth() { # ns-a dev-a addr-a ns-b dev-b addr-b
    ip -n "$name-$1" link add "$2" type veth peer name "$5" netns "$name-$4"
    # Single packets of at most the MTU, as on a real wire: no 64 KB segments or aggregates.
    ip netns exec "$name-$1" ethtool -K "$2" tso off gso off gro off tx-udp-segmentation off
    ip netns exec "$name-$4" ethtool -K "$5" tso off gso off gro off tx-udp-segmentation off
    ip -n "$name-$1" addr add "$3" dev "$2"; ip -n "$name-$4" addr add "$6" dev "$5"
    ip -n "$name-$1" link set "$2" up; ip -n "$name-$4" link set "$5" up
}

case "$cmd" in
up)
    for ns in homeA routerA internet routerB homeB; do
        ip netns add "$name-$ns"; ip -n "$name-$ns" link set lo up
    done
    for side in A B; do
        n=1; [ "$side" = B ] && n=2
        lower=$(echo "$side" | tr AB ab)
        veth "home$side" eth0 "10.$n.0.2/24" "router$side" lan0 "10.$n.0.1/24"
        veth "router$side" wan0 "100.64.$n.2/24" internet "r${lower}0" "100.64.$n.1/24"
        ip -n "$name-home$side" route add default via "10.$n.0.1"
        ip -n "$name-router$side" route add default via "100.64.$n.1"
        ip netns exec "$name-router$side" sysctl -qw net.ipv4.ip_forward=1
        ip netns exec "$name-router$side" nft -f - <<NFT
table ip varnnat {
  chain post {
    type nat hook postrouting priority 100;
    oifname "wan0" masquerade
  }
  chain in {
    type filter hook input priority 0;
    iifname "wan0" ct state new drop
  }
}
NFT
    done
    ip netns exec "$name-internet" sysctl -qw net.ipv4.ip_forward=1
    ;;
loss)
    ns="$3"; dev="$4"; pct="$5"; match="numgen random mod 100 < $pct "
    [ "$pct" -ge 100 ] && match=""
    ip netns exec "$name-$ns" nft -f - <<NFT
table inet varnloss {
  chain pre {
    type filter hook prerouting priority -300;
  }
}
add rule inet varnloss pre iifname "$dev" counter comment "seen"
add rule inet varnloss pre iifname "$dev" ${match}counter drop
NFT
    ;;
down)
    for ns in homeA routerA internet routerB homeB; do ip netns delete "$name-$ns" 2>/dev/null || true; done
    ;;
*) sed -n '2,7p' "$0" >&2; exit 2 ;;
esac
