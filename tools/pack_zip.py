#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Packs files of a folder into a .zip, in the order given:
    pack_zip.py <zip> <folder> <file>...
Every entry carries the release's date from the changelog and one mode, and
no other times or owners, so that two builds of one commit give the same
bytes in any time zone: a .zip's own times are local ones, and the times
another packer adds beside them (access, change) are the build's."""
import email.utils
import pathlib
import sys
import zipfile

CHANGELOG = pathlib.Path(__file__).resolve().parent.parent / "release/debian/changelog"


def release_date():
    for line in CHANGELOG.read_text(encoding="utf-8").splitlines():
        if line.startswith(" -- ") and ">  " in line:
            return email.utils.parsedate_to_datetime(line.split(">  ", 1)[1])
    sys.exit(f"pack_zip: no release date in {CHANGELOG}")


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    target, folder, names = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), sys.argv[3:]
    date = release_date().utctimetuple()[:6]
    partial = target.with_name(target.name + ".partial")
    with zipfile.ZipFile(partial, "w") as archive:
        for name in names:
            entry = zipfile.ZipInfo(name, date_time=date)
            entry.external_attr = 0o100644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(entry, (folder / name).read_bytes(), compresslevel=9)
    partial.replace(target)


if __name__ == "__main__":
    main()
