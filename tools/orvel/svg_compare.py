"""Compares two renderings of one page: the share of pixels whose channels
all lie within 24 levels must be at least 99.5 % (or MIN_SHARE, a fraction).
Transparent pixels are seen over white, as a viewer shows them.
Usage: svg_compare.py A.png B.png [MIN_SHARE]"""
import sys

from PIL import Image


def flat(path):
    image = Image.open(path).convert("RGBA")
    white = Image.new("RGBA", image.size, (255, 255, 255, 255))
    return Image.alpha_composite(white, image).convert("RGB")


def main():
    a, b = flat(sys.argv[1]), flat(sys.argv[2])
    if abs(a.width - b.width) > 1 or abs(a.height - b.height) > 1:
        print(f"sizes differ: {a.size} and {b.size}")
        return 1
    width, height = min(a.width, b.width), min(a.height, b.height)
    pa, pb = a.load(), b.load()
    close = 0
    for y in range(height):
        for x in range(width):
            if all(abs(p - q) <= 24 for p, q in zip(pa[x, y], pb[x, y])):
                close += 1
    share = close / (width * height)
    print(f"{share * 100:.3f} % of pixels within 24 levels")
    least = float(sys.argv[3]) if len(sys.argv) > 3 else 0.995
    return 0 if share >= least else 1


if __name__ == "__main__":
    sys.exit(main())
