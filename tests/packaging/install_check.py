#!/usr/bin/python3
"""Installs the built tree into a temporary DESTDIR, as `cmake --install` does
for a user, and checks what lands there: every file and only those, the
programs executable, the icons at their sizes, the menu entry and the
software-centre file accepted by their validators, the manual pages clean,
and the installed program finding its manual in the installed data folder.

With --deb it instead packs the tree with CPack's Debian generator and checks
the package's contents list and its control fields.

Usage: install_check.py --build-dir DIR [--deb]
Exits non-zero on any failure, after listing every one.
"""
import argparse
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
METAINFO = "example.torvenna.vistrel.metainfo.xml"
FAILURES = []


def check(ok, what):
    if not ok:
        FAILURES.append(what)
        print("FAIL:", what)


def expected_files():
    files = {
        "bin/vistrel": 0o755,
        "bin/vistrel-protect": 0o755,
        "share/vistrel/Vistrel.chm": 0o644,
        "share/applications/vistrel.desktop": 0o644,
        f"share/metainfo/{METAINFO}": 0o644,
        "share/icons/hicolor/scalable/apps/vistrel.svg": 0o644,
        "share/man/man1/vistrel.1": 0o644,
        "share/man/man1/vistrel-protect.1": 0o644,
    }
    for size in ICON_SIZES:
        files[f"share/icons/hicolor/{size}x{size}/apps/vistrel.png"] = 0o644
    return files


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    return ""


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=240, **kw)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def known_mime_types():
    known = set()
    for root in ("/usr/share/mime",):
        with open(os.path.join(root, "types"), encoding="utf-8") as f:
            known.update(line.strip() for line in f)
        with open(os.path.join(root, "aliases"), encoding="utf-8") as f:
            known.update(line.split()[0] for line in f if line.strip())
    return known


def check_installed_tree(build, dest, prefix):
    top = dest + prefix
    found = {}
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, top)] = stat.S_IMODE(os.lstat(path).st_mode)
    wanted = expected_files()
    check(set(found) == set(wanted),
          f"installed files differ: missing {sorted(set(wanted) - set(found))}, "
          f"extra {sorted(set(found) - set(wanted))}")
    for rel, mode in wanted.items():
        if rel in found:
            check(found[rel] == mode, f"{rel} has mode {oct(found[rel])}, not {oct(mode)}")

    for size in ICON_SIZES:
        path = os.path.join(top, f"share/icons/hicolor/{size}x{size}/apps/vistrel.png")
        if os.path.exists(path):
            check(png_size(path) == (size, size), f"icon {size}x{size} is {png_size(path)}")
    svg = os.path.join(top, "share/icons/hicolor/scalable/apps/vistrel.svg")
    if os.path.exists(svg):
        with open(svg, encoding="utf-8") as f:
            check('viewBox="0 0 256 256"' in f.read(), "the SVG icon has no 256 view box")

    desktop = os.path.join(top, "share/applications/vistrel.desktop")
    if os.path.exists(desktop):
        result = run(["desktop-file-validate", desktop])
        check(result.returncode == 0 and not result.stdout.strip(),
              f"desktop-file-validate: {result.stdout}{result.stderr}")
        with open(desktop, encoding="utf-8") as f:
            entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        check(entry.get("Exec") == "vistrel %f", f"Exec is {entry.get('Exec')}")
        check(entry.get("Icon") == "vistrel", f"Icon is {entry.get('Icon')}")
        types = [t for t in entry.get("MimeType", "").split(";") if t]
        unknown = sorted(set(types) - known_mime_types())
        check(not unknown, f"MIME types shared-mime-info does not know: {unknown}")
        for must in ("image/jpeg", "image/png", "image/x-pcx", "image/x-tga", "image/vnd.adobe.photoshop"):
            check(must in types, f"MimeType lacks {must}")

    metainfo = os.path.join(top, f"share/metainfo/{METAINFO}")
    if os.path.exists(metainfo):
        result = run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
        check(result.returncode == 0, f"appstreamcli validate: {result.stdout}{result.stderr}")
        with open(metainfo, encoding="utf-8") as f:
            text = f.read()
        check("<launchable type=\"desktop-id\">vistrel.desktop</launchable>" in text,
              "metainfo launches another desktop file")

    for page in ("vistrel.1", "vistrel-protect.1"):
        path = os.path.join(top, "share/man/man1", page)
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        check("@" not in re.sub(r"\S+@\S+\.example", "", text), f"{page} keeps an unfilled @VARIABLE@")
        result = run(["groff", "-man", "-ww", "-z", "-Tutf8", path])
        check(result.returncode == 0 and not result.stderr.strip(), f"groff warns on {page}: {result.stderr}")
    man = os.path.join(top, "share/man/man1/vistrel.1")
    if os.path.exists(man):
        with open(man, encoding="utf-8") as f:
            check(f"{prefix}/share/vistrel/Vistrel.chm" in f.read(), "vistrel.1 names another manual")

    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    program = os.path.join(top, "bin/vistrel")
    if os.path.exists(program):
        result = run([program, "--help"], env=env)
        manual = os.path.join(top, "share/vistrel/Vistrel.chm")
        check(result.returncode == 0 and f"The manual: {manual} " in result.stdout,
              f"the installed program does not find {manual}: {result.stdout}{result.stderr}")
    protect = os.path.join(top, "bin/vistrel-protect")
    if os.path.exists(protect):
        result = run([protect, "--help"], env=env)
        check(result.returncode == 0 and "Usage: vistrel-protect" in result.stdout,
              f"vistrel-protect --help: {result.stdout}{result.stderr}")


def check_package(build, work):
    result = run(["cpack", "-G", "DEB", "-B", work], cwd=build)
    debs = [n for n in os.listdir(work) if n.endswith(".deb")]
    check(result.returncode == 0 and len(debs) == 1, f"cpack: {result.stdout}{result.stderr}")
    if len(debs) != 1:
        return
    deb = os.path.join(work, debs[0])
    check(re.fullmatch(r"vistrel_[0-9.]+_[a-z0-9]+\.deb", debs[0]) is not None, f"package name {debs[0]}")
    prefix = cache_value(build, "CPACK_PACKAGING_INSTALL_PREFIX") or "/usr"
    listing = run(["dpkg-deb", "-c", deb]).stdout
    entries = {}
    for line in listing.splitlines():
        fields = line.split(None, 5)
        if len(fields) == 6 and not fields[0].startswith("d"):
            entries[fields[5].removeprefix("./").removeprefix(prefix.strip("/") + "/")] = fields[0]
    wanted = expected_files()
    check(set(entries) == set(wanted), f"package files differ: missing {sorted(set(wanted) - set(entries))}, "
                                       f"extra {sorted(set(entries) - set(wanted))}")
    for rel in ("bin/vistrel", "bin/vistrel-protect"):
        check(entries.get(rel, "").startswith("-rwxr-xr-x"), f"{rel} is {entries.get(rel)} in the package")
    fields = {}
    for name in ("Package", "Section", "Maintainer", "Depends", "Recommends", "Description"):
        fields[name] = run(["dpkg-deb", "-f", deb, name]).stdout.strip()
    check(fields["Package"] == "vistrel", f"Package: {fields['Package']}")
    check(fields["Section"] == "graphics", f"Section: {fields['Section']}")
    check("@" in fields["Maintainer"], f"Maintainer: {fields['Maintainer']}")
    # From dpkg-shlibdeps: the libraries the programs link, with versions.
    for lib in ("libqt6core6", "libqt6widgets6", "libqt6multimedia6", "libc6", "qt6-qpa-plugins"):
        check(re.search(rf"\b{lib}\b", fields["Depends"]) is not None, f"Depends lacks {lib}: {fields['Depends']}")
    # Movies and sounds need GStreamer's plugins, which no library names.
    for plugins in ("gstreamer1.0-plugins-good", "gstreamer1.0-libav"):
        check(plugins in fields["Recommends"], f"Recommends lacks {plugins}: {fields['Recommends']}")
    lines = fields["Description"].split("\n")
    check(lines[0] == "picture browser and viewer", f"Description's summary: {lines[0]}")
    check(len(lines) > 2 and lines[1].strip() != lines[0] and all(
        line.startswith(" ") and not line.startswith("  ") for line in lines[1:]),
          f"Description's body: {lines[1:]}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--deb", action="store_true")
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir)
    work = tempfile.mkdtemp(prefix="vistrel-install-")
    try:
        if args.deb:
            check_package(build, work)
        else:
            prefix = cache_value(build, "CMAKE_INSTALL_PREFIX") or "/usr/local"
            result = run(["cmake", "--install", build], env=dict(os.environ, DESTDIR=work))
            check(result.returncode == 0, f"cmake --install: {result.stdout}{result.stderr}")
            check_installed_tree(build, work, prefix)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(FAILURES)} failed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
