"""Compares a page with an SVG picture rendered by the PDF export against
the picture rendered by librsvg: the mean difference over every channel of
every pixel (seen over white) must be at most 1 % of the full range.
Usage: svg_image_oracle.py PAGE.png ORACLE.png"""
import sys

from PIL import ImageChops, ImageStat

from svg_compare import flat


def main():
    a, b = flat(sys.argv[1]), flat(sys.argv[2])
    if abs(a.width - b.width) > 1 or abs(a.height - b.height) > 1:
        print(f"sizes differ: {a.size} and {b.size}")
        return 1
    size = (min(a.width, b.width), min(a.height, b.height))
    a, b = a.crop((0, 0) + size), b.crop((0, 0) + size)
    mean = sum(ImageStat.Stat(ImageChops.difference(a, b)).mean) / 3 / 255
    print(f"mean channel difference {mean * 100:.3f} %")
    return 0 if mean <= 0.01 else 1


if __name__ == "__main__":
    sys.exit(main())
