#!/usr/bin/env bash
# Writes the signed update feed for one release of a portable Markora copy.
#
#   scripts/sign-update.sh SECRET_KEY.pem DOWNLOAD VERSION BUILD DOWNLOAD_URL [NOTES_FILE]
#
# Produces feed.json and feed.json.sig in the current folder: the feed names the download's
# address, SHA-256 and size; the signature is the Ed25519 signature of the feed's exact bytes,
# in base64. Publish the download first, then the feed and its signature. docs/UPDATES.md
# tells the whole procedure.
set -euo pipefail

if [ $# -lt 5 ] || [ $# -gt 6 ]; then
    sed -n '4p' "$0" | sed 's/^# *//' >&2
    exit 2
fi
key=$1 download=$2 version=$3 build=$4 url=$5 notes_file=${6:-}

command -v openssl >/dev/null || { echo "sign-update: openssl is needed (apt-get install openssl)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "sign-update: python3 is needed (apt-get install python3)" >&2; exit 1; }
[ -r "$key" ] || { echo "sign-update: cannot read the secret key $key" >&2; exit 1; }
[ -f "$download" ] || { echo "sign-update: no such download $download" >&2; exit 1; }
[[ $version =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] || { echo "sign-update: version must look like 0.2.0" >&2; exit 1; }
[[ $build =~ ^[0-9]+$ ]] || { echo "sign-update: build must be a whole number" >&2; exit 1; }
[[ $url == https://* ]] || { echo "sign-update: the download address must be https://" >&2; exit 1; }

notes=""
[ -n "$notes_file" ] && notes=$(cat "$notes_file")
sha256=$(sha256sum "$download" | cut -d' ' -f1)
size=$(stat -c %s "$download")

VERSION=$version BUILD=$build URL=$url NOTES=$notes SHA=$sha256 SIZE=$size python3 - > feed.json <<'PY'
import datetime, json, os
print(json.dumps({
    "version": os.environ["VERSION"],
    "build": int(os.environ["BUILD"]),
    "releaseDate": datetime.date.today().isoformat(),
    "notes": os.environ["NOTES"],
    "url": os.environ["URL"],
    "sha256": os.environ["SHA"],
    "size": int(os.environ["SIZE"]),
}, indent=2))
PY

openssl pkeyutl -sign -inkey "$key" -rawin -in feed.json | base64 -w0 > feed.json.sig
echo >> feed.json.sig

# Check the pair before anyone publishes it.
openssl pkey -in "$key" -pubout -out feed.pub.pem
base64 -d feed.json.sig > feed.json.sig.raw
openssl pkeyutl -verify -pubin -inkey feed.pub.pem -rawin -in feed.json -sigfile feed.json.sig.raw >/dev/null
rm -f feed.pub.pem feed.json.sig.raw
echo "sign-update: wrote feed.json and feed.json.sig for Markora $version ($build), $size bytes"
