#!/usr/bin/env bash
# Builds the update package of this platform from a finished build, signs it with minisign and
# writes the update manifest (latest.json, platform-map shape) that the updater reads.
#
#   scripts/release.sh [options]
#     --key FILE         minisign secret key (or KAVUN_MINISIGN_KEY_FILE=FILE, or the key file's
#                        text in KAVUN_MINISIGN_SECRET_KEY); never kept in the repository
#     --public-key FILE  minisign public key the package must verify with (default: the
#                        committed host/config/update_pubkey.b64 when it is not empty)
#     --version X.Y.Z    version offered (default: the project version of the build)
#     --notes TEXT       release notes (or --notes-file FILE, or KAVUN_RELEASE_NOTES)
#     --base-url URL     HTTPS folder the package is published in (default: the folder of the
#                        build's update endpoint; or KAVUN_RELEASE_BASE_URL)
#     --program FILE     program to package (default: $BUILD_DIR/kavun-music)
#     --bundle DIR       package this ready bundle folder instead (a ".app" folder on macOS)
#     --out DIR          where the package, its signature and latest.json go
#                        (default: $BUILD_DIR/release; or KAVUN_RELEASE_OUT)
# A latest.json already in the output folder for the same version keeps its other platforms.
#
# Key set-up, once and outside the repository (the secret key is never committed):
#   minisign -G -p kavun-update.pub -s /secure/place/kavun-update.key
#   base64 -w0 kavun-update.pub > host/config/update_pubkey.b64   # the key builds carry
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}

die() { echo "release: $*" >&2; exit 1; }

key_file=${KAVUN_MINISIGN_KEY_FILE:-}
public_key_file=""
version=""
notes=${KAVUN_RELEASE_NOTES:-}
notes_given=${KAVUN_RELEASE_NOTES+yes}
base_url=${KAVUN_RELEASE_BASE_URL:-}
program="$BUILD_DIR/kavun-music"
bundle=""
out_dir=${KAVUN_RELEASE_OUT:-$BUILD_DIR/release}

while [ $# -gt 0 ]; do
  case "$1" in
    --key) key_file=$2; shift 2 ;;
    --public-key) public_key_file=$2; shift 2 ;;
    --version) version=$2; shift 2 ;;
    --notes) notes=$2; notes_given=yes; shift 2 ;;
    --notes-file) notes=$(cat -- "$2"); notes_given=yes; shift 2 ;;
    --base-url) base_url=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --bundle) bundle=$2; shift 2 ;;
    --out) out_dir=$2; shift 2 ;;
    *) die "unknown option $1" ;;
  esac
done

command -v minisign >/dev/null || die "minisign is not installed (Debian package minisign)"
command -v node >/dev/null || die "node is needed to write latest.json"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The secret key: a file, or its text from the environment written to a private temporary file.
if [ -z "$key_file" ] && [ -n "${KAVUN_MINISIGN_SECRET_KEY:-}" ]; then
  key_file="$work/secret.key"
  (umask 077 && printf '%s\n' "$KAVUN_MINISIGN_SECRET_KEY" > "$key_file")
fi
[ -n "$key_file" ] || die "no signing key: pass --key FILE or set KAVUN_MINISIGN_KEY_FILE"
[ -r "$key_file" ] || die "cannot read the signing key $key_file"

cache_value() {  # a value of the build's CMake cache, or nothing
  [ -f "$BUILD_DIR/CMakeCache.txt" ] || return 0
  sed -n "s/^$1:[A-Z]*=//p" "$BUILD_DIR/CMakeCache.txt" | head -n1
}
if [ -z "$version" ]; then
  version=$(cache_value CMAKE_PROJECT_VERSION)
  [ -n "$version" ] || version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
fi
[[ "$version" =~ ^v?[0-9]+\.[0-9]+\.[0-9]+([-+][0-9A-Za-z.+-]+)?$ ]] || die "bad version '$version'"

if [ -z "$base_url" ]; then
  endpoint=$(cache_value KAVUN_UPDATE_ENDPOINT)
  [ -n "$endpoint" ] || die "no --base-url and no update endpoint in $BUILD_DIR/CMakeCache.txt"
  base_url=${endpoint%/*}
fi
base_url=${base_url%/}
[[ "$base_url" == https://* ]] || die "the package address must use HTTPS: $base_url"

case "$(uname -s)-$(uname -m)" in
  Linux-x86_64) platform=linux-x86_64 ;;
  Darwin-x86_64) platform=darwin-x86_64 ;;
  *) die "no update platform for $(uname -s)-$(uname -m)" ;;
esac

# The bundle: on Linux the install folder, holding the program (the UI is embedded in it).
stage="$work/stage"
mkdir -p "$stage"
if [ -n "$bundle" ]; then
  [ -d "$bundle" ] || die "no bundle folder $bundle"
  cp -a -- "$bundle" "$stage/"
  bundle_name=$(basename -- "$bundle")
else
  [ "$platform" = linux-x86_64 ] || die "pass --bundle with the .app folder on macOS"
  [ -x "$program" ] || die "no program to package at $program (run the build first)"
  bundle_name=kavun-music
  mkdir -p "$stage/$bundle_name"
  install -m 0755 -- "$program" "$stage/$bundle_name/kavun-music"
fi
if [ "$platform" = linux-x86_64 ]; then
  # The updater replaces only install folders that carry this marker.
  printf '%s %s\n' "$platform" "${version#v}" > "$stage/$bundle_name/.kavun-bundle"
fi

mkdir -p "$out_dir"
package_name="kavun-music-${version#v}-$platform.tar.gz"
package="$out_dir/$package_name"
tar_flags=()
if tar --version 2>/dev/null | grep -q GNU; then
  # Same content, same bytes: sorted names, no owners, one time stamp.
  tar_flags=(--sort=name --owner=0 --group=0 --numeric-owner
             "--mtime=@${SOURCE_DATE_EPOCH:-$(date +%s)}")
fi
tar "${tar_flags[@]}" -C "$stage" -cf - "$bundle_name" | gzip -9n > "$package"

signature="$package.minisig"
minisign -S -s "$key_file" -m "$package" -x "$signature" \
  -t "kavun-music ${version#v} $platform" >/dev/null

# The package must verify with the key the installed program carries, or no one could install it.
if [ -z "$public_key_file" ] && [ -s host/config/update_pubkey.b64 ]; then
  public_key_file="$work/update.pub"
  base64 -d < host/config/update_pubkey.b64 > "$public_key_file" ||
    die "host/config/update_pubkey.b64 is not Base64"
fi
if [ -n "$public_key_file" ]; then
  if ! minisign -V -q -p "$public_key_file" -m "$package" -x "$signature"; then
    rm -f -- "$package" "$signature"
    die "the signing key does not match the updater's public key"
  fi
else
  echo "release: warning: no public key to check the signature against" >&2
fi

manifest="$out_dir/latest.json"
PACKAGE_URL="$base_url/$package_name" SIGNATURE=$(base64 < "$signature" | tr -d '\n') \
VERSION="$version" NOTES="$notes" NOTES_GIVEN="$notes_given" PLATFORM="$platform" \
PUB_DATE=$(date -u +%Y-%m-%dT%H:%M:%SZ) MANIFEST="$manifest" node -e '
  const fs = require("fs");
  const env = process.env;
  let manifest = {};
  try { manifest = JSON.parse(fs.readFileSync(env.MANIFEST, "utf8")); } catch (e) {}
  // Another platform of the same release keeps its entry; anything older is replaced.
  const platforms = manifest.version === env.VERSION && manifest.platforms ? manifest.platforms : {};
  platforms[env.PLATFORM] = { url: env.PACKAGE_URL, signature: env.SIGNATURE };
  const next = { version: env.VERSION };
  if (env.NOTES_GIVEN === "yes") next.notes = env.NOTES;
  next.pub_date = env.PUB_DATE;
  next.platforms = platforms;
  fs.writeFileSync(env.MANIFEST, JSON.stringify(next, null, 2) + "\n");
'

echo "release: $package"
echo "release: $signature"
echo "release: $manifest (version ${version}, platform $platform)"
