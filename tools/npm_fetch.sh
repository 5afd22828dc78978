# The pinned npm fetch of the fetch_*.sh scripts, sourced by them (POSIX sh).
# Only the tarball is fetched (`npm pack --ignore-scripts`): none of its code is
# ever run. It is checked against its pinned SHA-256 before the caller unpacks
# anything, so a changed upload never reaches the build.

# npm_fetch <who> <cache-dir> <name@version> <tarball npm writes> <sha-256>
# leaves "<cache-dir>/<tarball>" checked; a tarball already there is not
# fetched again, so a rebuild is offline. Exits the script on failure.
npm_fetch() {
  nf_who=$1 nf_cache=$2 nf_spec=$3 nf_tarball=$4 nf_sha=$5
  if [ ! -f "$nf_cache/$nf_tarball" ]; then
    if ! command -v npm >/dev/null 2>&1; then
      echo "$nf_who: npm is missing (Debian package npm)" >&2
      exit 1
    fi
    echo "$nf_who: npm pack $nf_spec"
    # A private npm cache keeps the user's ~/.npm untouched; npm's second copy
    # of the tarball is not needed afterwards.
    npm_config_cache="$nf_cache/npm-cache" npm pack "$nf_spec" --ignore-scripts \
      --pack-destination "$nf_cache" --silent >/dev/null
    rm -rf "$nf_cache/npm-cache"
  fi
  nf_actual=$(sha256sum "$nf_cache/$nf_tarball" | cut -d' ' -f1)
  if [ "$nf_actual" != "$nf_sha" ]; then
    echo "$nf_who: $nf_tarball has SHA-256 $nf_actual, expected $nf_sha" >&2
    rm -f "$nf_cache/$nf_tarball"
    exit 1
  fi
}
