#!/usr/bin/python3
"""Opens the compiled help file as the help viewer does and checks what the
library relies on: the page ZuDisDlg.html is its home page and holds every
anchor that the dialogs name; every picture, style sheet and link of the page,
and every entry of the contents and the index, leads to something inside the
file.

    check_chm.py ZuSdk.chm
"""
import sys
from html.parser import HTMLParser
from urllib.parse import urldefrag

try:
    from chm import chm, chmlib
except ImportError:
    sys.exit("check_chm: the Python module chm is missing (Debian package python3-chm)")

PAGE = "/ZuDisDlg.html"
ANCHORS = ["SelectType", "SelectLocation", "Calibrate", "Cal_PixelAccuracy",
           "Cal_ViewerDistance", "Cal_ViewerCentering"]


class Links(HTMLParser):
    """The anchors a page defines and the references it makes."""

    def __init__(self):
        super().__init__()
        self.anchors, self.references = set(), []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for key in ("id", "name"):
            if key in attrs and tag != "param":
                self.anchors.add(attrs[key])
        for key in ("href", "src"):
            if attrs.get(key):
                self.references.append(attrs[key])
        if tag == "param" and attrs.get("name", "").lower() == "local":
            self.references.append(attrs.get("value", ""))


def main():
    help_file = chm.CHMFile()
    if not help_file.LoadCHM(sys.argv[1].encode()):
        sys.exit("check_chm: cannot open " + sys.argv[1])
    names = set()

    def collect(handle, entry, context):
        names.add(entry.path.decode())
        return chmlib.CHM_ENUMERATOR_CONTINUE

    chmlib.chm_enumerate(help_file.file, chmlib.CHM_ENUMERATE_ALL, collect, None)

    def text(name):
        result, entry = help_file.ResolveObject(name.encode())
        if result != chmlib.CHM_RESOLVE_SUCCESS:
            return None
        size, data = help_file.RetrieveObject(entry)
        return data.decode("utf-8")

    faults = []
    page = text(PAGE)
    if page is None:
        sys.exit("check_chm: %s is not in the help file; it holds %s" % (PAGE, sorted(names)))
    if help_file.home != PAGE.encode():
        faults.append("the home page is %r, not %s" % (help_file.home, PAGE))
    links = Links()
    links.feed(page)
    for anchor in ANCHORS:
        if anchor not in links.anchors:
            faults.append("%s has no anchor #%s" % (PAGE, anchor))

    def check(source, reference, anchors):
        target, fragment = urldefrag(reference)
        if target.startswith(("http:", "https:", "mailto:")):
            faults.append("%s links outside the help file: %s" % (source, reference))
            return
        if target and "/" + target not in names:
            faults.append("%s refers to %s, which is not in the help file" % (source, target))
        elif fragment and (target in ("", PAGE[1:])) and fragment not in anchors:
            faults.append("%s refers to the missing anchor #%s" % (source, fragment))

    for reference in links.references:
        check(PAGE, reference, links.anchors)
    for listing in ("/ZuSdk.hhc", "/ZuSdk.hhk"):
        content = text(listing)
        if content is None:
            faults.append("%s is not in the help file" % listing)
            continue
        entries = Links()
        entries.feed(content)
        if not entries.references:
            faults.append("%s has no entries" % listing)
        for reference in entries.references:
            check(listing, reference, links.anchors)

    for fault in faults:
        print("check_chm:", fault)
    if faults:
        sys.exit(1)
    print("check_chm: %s with %d anchors, %d references, all inside the file"
          % (PAGE, len(links.anchors), len(links.references)))


if __name__ == "__main__":
    main()
