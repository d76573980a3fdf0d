"""Writes every built-in picture into the resources folder given as argument,
plus vistrel.qrc listing them."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import icons  # noqa: E402
import pictures  # noqa: E402


def save_png(img, path, size):
    assert img.size == size, (path, img.size, size)
    # Pillow writes no time chunks, so the same pixels give the same bytes.
    img.save(path, "PNG", optimize=True)


def main(out):
    os.makedirs(os.path.join(out, "icons"), exist_ok=True)
    files = []

    def png(name, img, size):
        save_png(img, os.path.join(out, name), size)
        files.append(name)

    png("splash.png", pictures.splash(), (341, 311))
    png("about.png", pictures.about(), (341, 276))
    png("vistrel.png", pictures.app_icon(256), (256, 256))
    png("vistrel-48.png", pictures.app_icon(48), (48, 48))
    png("tray.png", pictures.tray(), (22, 22))
    png("maker-logo.png", pictures.maker_logo(), (213, 40))
    png("maker-link.png", pictures.maker_link(), (110, 21))
    png("password.png", pictures.password(), (87, 125))

    logo = pictures.logo()
    assert logo.size == (178, 123)
    # The built-in logo is kept a progressive JPEG; full colour resolution
    # keeps the small lettering clean.
    logo.save(os.path.join(out, "logo.jpg"), "JPEG", quality=85, progressive=True,
              optimize=True, subsampling="4:4:4")
    files.append("logo.jpg")

    for name in icons.ICONS:
        png(f"icons/{name}.png", icons.render(name), (16, 16))

    with open(os.path.join(out, "vistrel.qrc"), "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n")
        for name in sorted(files):
            f.write(f"    <file>{name}</file>\n")
        f.write("</qresource>\n</RCC>\n")


if __name__ == "__main__":
    main(sys.argv[1])
