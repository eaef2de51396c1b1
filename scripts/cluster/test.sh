#!/usr/bin/env bash
# `make cluster-test`: installs the cluster's packages, runs the object-store tests of the
# service against a real Swift, then brings the whole cluster up on loopback and runs the
# failure test against it (scripts/cluster/failure_test.py). The cluster is removed afterwards,
# whatever the outcome.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
bash scripts/cluster/install-deps.sh
cmake --build "$BUILD_DIR" --target kavun-services kavun_services_media_tests > /dev/null

echo "== object store: the service's S3 backend against Swift"
ctest --test-dir "$BUILD_DIR" -R 'services\.S3' --output-on-failure

state=$(mktemp -d /tmp/kavun-cluster.XXXXXX)
trap 'bash scripts/cluster/cluster.sh down "$state" || true' EXIT
# A low play-report limit, so the check that it holds per instance stays short.
export CLUSTER_PLAYED_PER_MINUTE=20
echo "== cluster: PostgreSQL primary + standby, Swift, 3 instances, HAProxy"
bash scripts/cluster/cluster.sh up "$state"
echo "== failure test"
python3 scripts/cluster/failure_test.py "$state"
