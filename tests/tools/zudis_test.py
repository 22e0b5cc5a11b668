#!/usr/bin/env python3
"""Drives the zudis tool as its users run it: every sample display type
through create, print, check and install; bad descriptions and bad files
must be refused with a message that names the field and the problem."""
import argparse
import os
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

ARGS = None
MASK = 0xA7  # the scramble mask of display type files
MAGIC = b"ZuDis_v2.101\0"


def samples():
    return sorted(f[:-5] for f in os.listdir(ARGS.samples) if f.endswith(".toml"))


class Tool:
    """Runs zudis in a scratch folder, natively or under Wine, with a
    settings store of its own natively."""

    def __init__(self, folder):
        self.folder = folder
        self.preexec = None
        self.env = dict(os.environ)
        if not ARGS.wine:
            self.env["ZUSDK_SETTINGS"] = os.path.join(folder, "settings")

    def run(self, *args, stdin=None, binary=False):
        """Runs zudis with args, stdin (bytes) on its standard input; binary
        keeps its standard output as bytes."""
        command = ([ARGS.wine] if ARGS.wine else []) + [ARGS.tool] + list(args)
        done = subprocess.run(command, cwd=self.folder, env=self.env, capture_output=True,
                              input=stdin, stdin=None if stdin is not None else subprocess.DEVNULL,
                              timeout=120, preexec_fn=self.preexec)
        out = done.stdout
        if not binary:
            out = out.decode("utf-8", "replace").replace("\r\n", "\n")
        err = done.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
        return done.returncode, out, err

    def path(self, name):
        return os.path.join(self.folder, name)

    def native_path(self, name):
        """A path in the scratch folder as the tool sees it."""
        if ARGS.wine:
            return "Z:" + self.path(name).replace("/", "\\")
        return self.path(name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()


class ScratchTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="zudis-test-")
        self.tool = Tool(self.scratch)

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def sample_text(self, name):
        with open(os.path.join(ARGS.samples, name + ".toml"), encoding="utf-8") as f:
            return f.read()

    def sample_bytes(self, name):
        with open(os.path.join(ARGS.samples, name + ".zudis"), "rb") as f:
            return f.read()


class Samples(ScratchTest):
    def test_create_print_check_round_trip(self):
        self.assertTrue(samples())
        self.assertIn("default-lenticular-24in-1080p", samples())
        for name in samples():
            with self.subTest(name):
                self.tool.write("in.toml", self.sample_text(name))
                status, _, err = self.tool.run("create", "in.toml", "a.zudis")
                self.assertEqual(status, 0, err)
                made = self.tool.read("a.zudis")
                self.assertEqual(made, self.sample_bytes(name), "the committed file is stale")

                status, printed, err = self.tool.run("print", "a.zudis")
                self.assertEqual((status, err), (0, ""))
                self.tool.write("printed.toml", printed)
                status, _, err = self.tool.run("create", "printed.toml", "b.zudis")
                self.assertEqual(status, 0, err)
                self.assertEqual(self.tool.read("b.zudis"), made)

                status, out, err = self.tool.run("check", "a.zudis", "in.toml", "printed.toml")
                self.assertEqual(status, 0, err)
                self.assertEqual(out.count(": ok\n"), 3, out)

    def test_install_round_trip(self):
        status, _, err = self.tool.run("where")
        previous = None
        if ARGS.wine and status == 0:
            previous = _[:-1] if _.endswith("\n") else _
        if not ARGS.wine:
            self.assertEqual(status, 1)
            self.assertIn("not set", err)
        try:
            self.install_all()
        finally:
            if ARGS.wine:
                restore_wine_setting(self.tool, previous)

    def install_all(self):
        if ARGS.wine:
            # Start from an unset pattern in the prefix's registry.
            restore_wine_setting(self.tool, None)
        names = samples()
        for name in names:
            shutil.copy(os.path.join(ARGS.samples, name + ".zudis"), self.tool.path(name + ".zudis"))

        status, _, err = self.tool.run("install", names[0] + ".zudis")
        self.assertEqual(status, 1)
        self.assertIn("zudis install FILE FOLDER", err)

        folder = self.tool.native_path("types")
        separator = "\\" if ARGS.wine else "/"
        for index, name in enumerate(names):
            with self.subTest(name):
                # The first install names the folder, relative to the working
                # folder (the setting gets it absolute); the others use the
                # pattern.
                args = ["install", name + ".zudis"] + (["types"] if index == 0 else [])
                status, out, err = self.tool.run(*args)
                self.assertEqual(status, 0, err)
                self.assertIn(name + ".zudis", out)
                installed = os.path.join(self.scratch, "types", name + ".zudis")
                with open(installed, "rb") as f:
                    self.assertEqual(f.read(), self.sample_bytes(name))
                status, out, _ = self.tool.run("where")
                self.assertEqual((status, out), (0, folder + separator + "*.zudis\n"))
                _, original, _ = self.tool.run("print", name + ".zudis")
                _, again, _ = self.tool.run("print", os.path.join("types", name + ".zudis"))
                self.assertEqual(again, original)

        # The library's catalogue finds every installed type, sorted by name.
        status, out, err = self.tool.run("list")
        self.assertEqual(status, 0, err)
        self.assertIn("%d display types installed" % len(names), out)
        listed = re.findall(r"^ +\d+  (.*?)  \[", out, re.M)
        expected = []
        for name in names:
            match = re.search(r'^name = "(.*)"', self.sample_text(name), re.M)
            expected.append(match.group(1))
        self.assertEqual(listed, sorted(expected, key=str.lower))

        # A file that the pattern does not cover is not installed.
        shutil.copy(self.tool.path(names[0] + ".zudis"), self.tool.path("other.dis"))
        status, _, err = self.tool.run("install", "other.dis")
        self.assertEqual(status, 1)
        self.assertIn("does not match the configured pattern", err)

        # A copy of an installed type under another file name would give two
        # types of one name, which no configured display can name: refused.
        shutil.copy(self.tool.path(names[0] + ".zudis"), self.tool.path("copy.zudis"))
        status, _, err = self.tool.run("install", "copy.zudis")
        self.assertEqual(status, 1)
        self.assertIn("is already installed as", err)
        self.assertFalse(os.path.exists(os.path.join(self.scratch, "types", "copy.zudis")))
        # Installing the same file again replaces it.
        status, _, err = self.tool.run("install", names[0] + ".zudis")
        self.assertEqual(status, 0, err)

        # Installing into another folder points the pattern there: the
        # catalogue then finds the new folder's one type, and is told so.
        status, out, err = self.tool.run("install", names[0] + ".zudis", "more")
        self.assertEqual(status, 0, err)
        self.assertIn("are no longer found", out)
        status, out, _ = self.tool.run("where")
        self.assertEqual((status, out),
                         (0, self.tool.native_path("more") + separator + "*.zudis\n"))
        status, out, err = self.tool.run("list")
        self.assertEqual(status, 0, err)
        self.assertIn("1 display type installed", out)
        self.assertEqual(re.findall(r"^ +\d+  (.*?)  \[", out, re.M), expected[:1])


def restore_wine_setting(tool, value):
    key = "HKLM\\Software\\Tervana\\ZuSdk"
    if value is None:
        command = [ARGS.wine, "reg", "delete", key, "/v", "DisplayDes", "/f"]
    else:
        command = [ARGS.wine, "reg", "add", key, "/v", "DisplayDes", "/t", "REG_SZ", "/d", value,
                   "/f"]
    # Both Windows builds keep their settings in the 32-bit registry view.
    command.append("/reg:32")
    subprocess.run(command, cwd=tool.folder, capture_output=True, stdin=subprocess.DEVNULL,
                   timeout=120)


def set_line(text, key, value):
    """The description with the first top-level line of key replaced (value
    None removes it)."""
    pattern = re.compile(r"^%s = .*$\n" % re.escape(key), re.M)
    assert pattern.search(text), key
    return pattern.sub("" if value is None else "%s = %s\n" % (key, value), text, count=1)


def set_mask(text, variant, key, value):
    head, *masks = text.split("[[mask]]")
    masks[variant] = set_line(masks[variant], key, value)
    return "[[mask]]".join([head] + masks)


BASE = "default-lenticular-24in-1080p"

# (what, change of the base description, field and problem the message names)
BAD_DESCRIPTIONS = [
    ("zero resolution", lambda t: set_line(t, "resolutionX", "0"),
     "resolutionX: must not be 0"),
    ("missing field", lambda t: set_line(t, "activeWidth", None), "activeWidth: missing"),
    ("negative size", lambda t: set_line(t, "activeHeight", "-296.46"),
     "activeHeight: must be a finite number above 0"),
    ("zero pitch", lambda t: set_line(t, "elementPitch", "0"),
     "elementPitch: must be a finite number above 0"),
    ("steep slant", lambda t: set_line(t, "slantDegrees", "86"), "slant: must be below 1.5 rad"),
    ("slant twice", lambda t: t.replace("slantDegrees", "slant = 0.3\nslantDegrees"),
     "slantDegrees: give the slant once"),
    ("no slant", lambda t: set_line(t, "slantDegrees", None), "slant: missing"),
    ("distance code", lambda t: set_line(t, "defaultDistance", "1"),
     "defaultDistance: must be from 2 to 536870911 mm"),
    ("centering of a whole period", lambda t: set_line(t, "defaultCentering", "1.0"),
     "defaultCentering: must be a fraction of one period"),
    ("zero gap", lambda t: set_line(t, "elementGap", "0.0"), "elementGap: must not be 0"),
    ("name too long", lambda t: set_line(t, "name", '"%s"' % ("x" * 61)),
     "name: is 61 characters long, at most 60 fit"),
    ("short text too long", lambda t: set_line(t, "shortText", '"%s"' % ("y" * 23)),
     "shortText: is 23 characters long, at most 22 fit"),
    ("quote in the name", lambda t: set_line(t, "name", '"Say \\"hi\\""'),
     "name: must not hold a double quote"),
    ("not Latin-1", lambda t: set_line(t, "name", '"Smile \u263a"'),
     "name: character U+263A cannot be stored"),
    ("unknown field", lambda t: t + "\nresolutonX = 5\n", "resolutonX: unknown field"),
    ("text for a number", lambda t: set_line(t, "resolutionY", '"1080"'),
     "resolutionY: must be an integer, not a text"),
    ("beyond 32 bits", lambda t: set_line(t, "refreshRate", "4294967296"),
     "refreshRate: must be from 0 to 4294967295"),
    ("footprint off the grid", lambda t: set_mask(t, 0, "footprint", "0.3"),
     "mask[0].footprint: must be a multiple of 1/256 pixel"),
    ("mask too wide", lambda t: set_mask(t, 1, "n", "16"), "mask[1].n: must be from 0 to 15"),
    ("mask part missing", lambda t: set_mask(t, 2, "precision", None),
     "mask[2].precision: missing"),
    ("three masks", lambda t: t[:t.rindex("[[mask]]")], "mask: has 3 [[mask]] tables"),
    ("reserved too long", lambda t: t.replace("[[mask]]", "reserved = [%s]\n\n[[mask]]" %
                                              ", ".join(["1"] * 16), 1),
     "reserved: must be a list of at most 15"),
]


class BadDescriptions(ScratchTest):
    def test_refused_with_field_and_problem(self):
        base = self.sample_text(BASE)
        for what, change, message in BAD_DESCRIPTIONS:
            with self.subTest(what):
                self.tool.write("bad.toml", change(base))
                status, out, err = self.tool.run("create", "bad.toml", "bad.zudis")
                self.assertEqual(status, 1, out + err)
                self.assertIn("bad.toml", err)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(self.tool.path("bad.zudis")))
                status, _, err = self.tool.run("check", "bad.toml")
                self.assertEqual(status, 1)
                self.assertIn(message, err)

    def test_position_and_syntax(self):
        base = self.sample_text(BASE)
        line = base[:base.index("resolutionX")].count("\n") + 1
        self.tool.write("bad.toml", set_line(base, "resolutionX", '"wide"'))
        status, _, err = self.tool.run("check", "bad.toml")
        self.assertEqual(status, 1)
        self.assertIn("bad.toml:%d:" % line, err)

        self.tool.write("broken.toml", base.replace("refreshRate = 60", "refreshRate = = 60"))
        status, _, err = self.tool.run("create", "broken.toml", "x.zudis")
        self.assertEqual(status, 1)
        self.assertRegex(err, r"broken\.toml:%d:\d+: " % (line + 2))

    def test_all_problems_in_one_run(self):
        # Problems of the text and of the record it gives come together, and a
        # field left out is not reported again for the 0 it then holds.
        text = set_line(self.sample_text(BASE), "resolutionX", "0")
        text = set_mask(set_line(text, "elementPitch", None), 3, "footprint", "0.3")
        self.tool.write("bad.toml", text)
        status, _, err = self.tool.run("check", "bad.toml")
        self.assertEqual(status, 1)
        self.assertIn("resolutionX: must not be 0", err)
        self.assertIn("elementPitch: missing", err)
        self.assertNotIn("elementPitch: must", err)
        self.assertIn("mask[3].footprint: must be a multiple", err)


def scrambled(record):
    return bytes(b ^ MASK for b in record)


def with_field(record, offset, fmt, value):
    out = bytearray(record)
    struct.pack_into(fmt, out, offset, value)
    return bytes(out)


class Fidelity(ScratchTest):
    def test_print_keeps_every_value(self):
        """Awkward values in every kind of field come back byte for byte
        through print and create."""
        plain = bytearray(scrambled(self.sample_bytes(BASE)))
        plain[16:77] = b"Caf\xe9 back\\slash\ttab".ljust(61, b"\0")
        plain[77:100] = b"\xff\xa0\"q\" edge".ljust(23, b"\0")
        struct.pack_into("<15I", plain, 100, *range(1, 14), 0xFFFFFFFF, 0)
        struct.pack_into("<6f", plain, 172, 3.4028234663852886e38, 1e-45, 0.1, -0.0,
                         -1.0 / 3, 2.5e-7)
        struct.pack_into("<I", plain, 208, 0xFFFFFFFF)
        struct.pack_into("<2f", plain, 216, -1e-38, 123456789.0)
        struct.pack_into("<4I", plain, 224, 0xFFFFFFFF, 0, 0x0001F00F, 0x12345678)
        for centering in (0xFFFFFFFF, 1, 0x80000000):
            with self.subTest(centering=centering):
                struct.pack_into("<I", plain, 208, centering)
                self.tool.write("odd.zudis", scrambled(bytes(plain)))
                status, printed, err = self.tool.run("print", "odd.zudis")
                self.assertEqual((status, err), (0, ""))
                self.tool.write("odd.toml", printed)
                status, _, err = self.tool.run("create", "odd.toml", "again.zudis")
                self.assertEqual(status, 0, err)
                self.assertEqual(scrambled(self.tool.read("again.zudis")), bytes(plain))


class Overwriting(ScratchTest):
    def test_output_over_the_input_is_refused(self):
        text = self.sample_text(BASE)
        self.tool.write("x.toml", text)
        status, _, err = self.tool.run("create", "x.toml", "x.toml")
        self.assertEqual(status, 1)
        self.assertIn("is the description itself", err)
        self.assertEqual(self.tool.read("x.toml").decode("utf-8"), text)

    def test_failed_write_keeps_the_older_file(self):
        if ARGS.wine:
            self.skipTest("the file size limit is set natively")
        # The size limit fails the write as a full disk would.
        self.tool.write("in.toml", self.sample_text(BASE))
        status, _, err = self.tool.run("create", "in.toml", "a.zudis")
        self.assertEqual(status, 0, err)
        good = self.tool.read("a.zudis")
        other = set_line(self.sample_text(BASE), "resolutionX", "1280")
        self.tool.write("other.toml", other)

        def limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))

        self.tool.preexec = limit
        status, _, err = self.tool.run("create", "other.toml", "a.zudis")
        self.assertEqual(status, 1)
        self.assertIn("cannot write a.zudis", err)
        self.assertEqual(self.tool.read("a.zudis"), good)
        self.assertEqual(sorted(f for f in os.listdir(self.scratch) if f.startswith("a.zudis")),
                         ["a.zudis"])


class BadFiles(ScratchTest):
    def test_check_names_the_field(self):
        plain = scrambled(self.sample_bytes(BASE))
        cases = [
            ("zero bytes", bytes(244), "magic: is not \"ZuDis_v2.101\""),
            ("unscrambled", plain, "magic: is not \"ZuDis_v2.101\""),
            ("short", self.sample_bytes(BASE)[:243], "holds fewer than 244 bytes"),
            ("zero height", scrambled(with_field(plain, 164, "<I", 0)),
             "resolutionY: must not be 0"),
            ("slant 1.5", scrambled(with_field(plain, 204, "<f", -1.5)),
             "slant: must be below 1.5 rad"),
            ("distance beyond a distance word", scrambled(with_field(plain, 212, "<I", 1 << 29)),
             "defaultDistance: must be from 2"),
            ("nan width", scrambled(with_field(plain, 172, "<f", float("nan"))),
             "activeWidth: must be a finite number above 0"),
            ("name without terminator", scrambled(plain[:16] + b"n" * 61 + plain[77:]),
             "name: has no terminator"),
        ]
        for what, data, message in cases:
            with self.subTest(what):
                self.tool.write("bad.zudis", data)
                status, _, err = self.tool.run("check", "bad.zudis")
                self.assertEqual(status, 1)
                self.assertIn("bad.zudis: " + message, err)
                status, _, err = self.tool.run("install", "bad.zudis", self.tool.native_path("t"))
                self.assertEqual(status, 1)
                self.assertIn("was not installed", err)
        self.assertFalse(os.path.exists(self.tool.path("t")))

    def test_missing_file_and_usage(self):
        status, _, err = self.tool.run("check", "missing.zudis")
        self.assertEqual(status, 1)
        self.assertIn("missing.zudis: cannot be opened", err)
        for args in [(), ("create", "only-one"), ("frobnicate",)]:
            with self.subTest(args):
                status, _, err = self.tool.run(*args)
                self.assertEqual(status, 2)
                self.assertIn("Run 'zudis --help' for the commands.", err)
                self.assertLess(err.count("\n"), 4, err)


class StandardStreams(ScratchTest):
    """'-' for the description or file read, and for the file written."""

    def test_pipes_give_what_files_give(self):
        text = self.sample_text(BASE).encode("utf-8")
        record = self.sample_bytes(BASE)
        _, printed, _ = self.tool.run("print", os.path.join(ARGS.samples, BASE + ".zudis"))
        bad = set_line(self.sample_text(BASE), "resolutionX", "0").encode("utf-8")
        # (arguments, standard input, status, standard output or a text of
        # standard error, a file the run must write with its bytes)
        cases = [
            (["create", "-", "out.zudis"], text, 0, b"", ("out.zudis", record)),
            (["create", "in.toml", "-"], None, 0, record, None),
            (["create", "-", "-"], text, 0, record, None),
            (["print", "-"], record, 0, printed.encode("utf-8"), None),
            (["check", "-"], record, 0, b"standard input: ok\n", None),
            (["check", "in.toml", "-"], text, 0, b"in.toml: ok\nstandard input: ok\n", None),
            (["create", "-", "-"], bad, 1, "standard input: resolutionX: must not be 0", None),
            (["create", "-", "out.zudis"], record, 1, "standard input: is not a description", None),
            (["create", "-", "out.zudis"], b"", 1, "standard input: is empty", None),
            (["print", "-"], text, 1, "standard input: is text, not a display type file", None),
            (["print", "-"], record[:200], 1, "standard input: holds fewer than 244 bytes", None),
            (["check", "-"], bytes(244), 1, 'standard input: magic: is not "ZuDis_v2.101"', None),
            (["check", "-", "-"], record, 2, "standard input ('-') can be read once", None),
            (["install", "-"], record, 2, "name the file, not '-'", None),
        ]
        for args, stdin, status, expected, written in cases:
            with self.subTest(args=args, stdin=stdin[:12] if stdin else stdin):
                for name in ("in.toml", "out.zudis"):
                    if os.path.exists(self.tool.path(name)):
                        os.remove(self.tool.path(name))
                self.tool.write("in.toml", text)
                code, out, err = self.tool.run(*args, stdin=stdin, binary=True)
                if args[0] != "create":
                    # Text: Windows line ends are read as the text's.
                    out = out.replace(b"\r\n", b"\n")
                self.assertEqual(code, status, err)
                if status == 0:
                    self.assertEqual(out, expected)
                else:
                    self.assertIn(expected, err)
                    self.assertNotIn(b"ZuDis", out)
                if written:
                    self.assertEqual(self.tool.read(written[0]), written[1])
                elif status != 0:
                    self.assertFalse(os.path.exists(self.tool.path("out.zudis")))


class Configure(ScratchTest):
    """zudis configure sets the display every host finds as display 0."""

    def host(self):
        done = subprocess.run([ARGS.first_host], cwd=self.scratch, env=self.tool.env,
                              capture_output=True, stdin=subprocess.DEVNULL, timeout=120)
        return done.returncode, done.stdout.decode("latin-1") + done.stderr.decode("latin-1")

    def test_configure_then_hosts_find_display_0(self):
        if ARGS.wine or not ARGS.first_host:
            self.skipTest("natively, with the first host built")
        names = ["default-lenticular-24in-1080p", "rear-barrier-15in-1200p"]
        for name in names:
            status, _, err = self.tool.run("install", os.path.join(ARGS.samples, name + ".zudis"),
                                           "types")
            self.assertEqual(status, 0, err)
        status, out, _ = self.tool.run("configured")
        self.assertEqual((status, out), (0, "no display is configured\n"))
        status, text = self.host()
        self.assertNotEqual(status, 0, text)

        barrier = "Rear barrier 15in 1200p, 2 views"
        status, out, err = self.tool.run("configure", "2", "--distance", "650", "--centering",
                                         "0.25", "--at", "1920,0")
        self.assertEqual(status, 0, err)
        self.assertIn("configured display 1: %s, 650 mm, centering 0.25 of a period, "
                      "at desktop position 1920,0\n" % barrier, out)
        self.assertIn('ZuSdk\\DisplayDev = "%s" 650 1073741824 1920 0\n' % barrier, out)
        status, text = self.host()
        self.assertEqual(status, 0, text)
        self.assertIn("display: %s" % barrier, text)
        self.assertIn("viewing distance: 650 mm", text)

        # By name and by file the type's own distance holds.
        lenticular = os.path.join(ARGS.samples, names[0] + ".zudis")
        for type_name in ["Lenticular 24in 1080p, 9 views", lenticular]:
            with self.subTest(type_name):
                status, out, err = self.tool.run("configure", type_name)
                self.assertEqual(status, 0, err)
                status, text = self.host()
                self.assertIn("display: Lenticular 24in 1080p, 9 views", text)
                self.assertIn("viewing distance: 700 mm", text)

        refused = [
            (["configure", "3"], 1, "no display type 3 is installed (2 installed"),
            (["configure", os.path.join(ARGS.samples, "lenticular-32in-2160p.zudis")], 1,
             "is not installed ('zudis install FILE.zudis' installs it"),
            (["configure", "1", "--distance", "1"], 2, "the viewing distance must be 2 to"),
            (["configure", "1", "--centering", "1"], 2, "from 0 up to 1: '1'"),
            (["configure", "1", "--at", "12"], 2, "--at takes the desktop position X,Y"),
            (["configure", "1", "--tilt", "3"], 2, "unknown option '--tilt'"),
            (["configure"], 2, "needs the display type"),
        ]
        for args, expected, message in refused:
            with self.subTest(args):
                status, _, err = self.tool.run(*args)
                self.assertEqual(status, expected, err)
                self.assertIn(message, err)
        # A refused command changed nothing.
        status, text = self.host()
        self.assertIn("display: Lenticular 24in 1080p, 9 views", text)

        status, out, err = self.tool.run("configure", "none")
        self.assertEqual(status, 0, err)
        status, out, _ = self.tool.run("configured")
        self.assertEqual(out, "no display is configured\n")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--wine")
    parser.add_argument("--first-host")
    ARGS, rest = parser.parse_known_args()
    ARGS.tool = os.path.abspath(ARGS.tool)
    ARGS.samples = os.path.abspath(ARGS.samples)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
