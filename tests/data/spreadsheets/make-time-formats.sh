#!/usr/bin/env bash
# Makes time-formats.xlsx, .xls and .ods from time-formats.fods with
# LibreOffice (Debian 12: apt-get install libreoffice-calc-nogui): dates and
# times whose number formats show them otherwise than the ISO form, such as
# "08:08:00 PM" and "2024年1月1日". The files are kept in the repository;
# the tests read them and never start LibreOffice.
set -euo pipefail
cd "$(dirname "$0")"
profile="$(mktemp -d)"
out="$(mktemp -d)"
trap 'rm -rf "$profile" "$out"' EXIT
for format in xlsx xls ods; do
  soffice -env:UserInstallation="file://$profile" --headless --convert-to "$format" --outdir "$out" time-formats.fods >/dev/null
done
cp "$out"/time-formats.xlsx "$out"/time-formats.xls "$out"/time-formats.ods .
