#!/usr/bin/env bash
# Installs what the loopback cluster (scripts/cluster/) needs beyond scripts/install-deps.sh:
# the object store (Swift with its S3 API and memcached) and the balancer (HAProxy). Kept out
# of the main list so `make run` stays lean; `make cluster-test` and `make bench` run it.
# Idempotent: packages already present are skipped. Debian's packages start their services
# where an init system runs; the cluster starts its own copies on other ports, so those are
# stopped and left disabled.
set -euo pipefail
CLUSTER_PACKAGES=(swift swift-proxy swift-account swift-container swift-object memcached haproxy)
missing=()
for p in "${CLUSTER_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing Debian packages for the cluster: ${missing[*]}"
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# policy-rc.d 101 keeps the packages' own services from starting during the install.
policy=/usr/sbin/policy-rc.d
placed=""
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" > /dev/null && $SUDO chmod +x "$policy"
  placed=yes
fi
trap '[ -n "$placed" ] && $SUDO rm -f "$policy"' EXIT
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
