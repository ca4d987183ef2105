#!/usr/bin/env python3
"""A page with a pasted picture, a table and a link, in a real browser: a database file (DXL)
holding one such mail is archived by the command line, the page is opened from the local file
system (file://) in headless Chromium, and the picture must have loaded from the attachment
folder, the table must hold its cells in their rows, and the link must lead where the mail's
did. A screenshot of the page is kept in the output folder."""

import argparse
import base64
import os
import struct
import sys
import tempfile
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from Sandbox import Sandbox, one_mail  # noqa: E402
from WebDriver import Browser  # noqa: E402


def png(width, height):
    """A real PNG: a blue bar on white."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"".join(b"\x20\x40\xc0" if height // 3 <= y < 2 * height // 3 else b"\xff\xff\xff"
                                     for _ in range(width)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


PICTURE = png(60, 30)

DXL = one_mail("Ann Lee <ann@example.com>", "Quarterly plan", """   <par def="1">Here is the chart:</par>
   <par def="1"><picture width="60px" height="30px"><png>%s</png></picture></par>
   <par def="1">Details on <urllink href="https://example.com/plan?q=1&amp;r=2">the plan's site</urllink>.</par>
   <table widthtype="fixedleft">
    <tablecolumn width="1in"/><tablecolumn width="1in"/>
    <tablerow><tablecell><par def="1">Q1</par></tablecell><tablecell><par def="1">100</par></tablecell></tablerow>
    <tablerow><tablecell><par def="1">Q2</par></tablecell><tablecell><par def="1">200</par></tablecell></tablerow>
   </table>
   <par def="1">Regards</par>""" % base64.b64encode(PICTURE).decode())

PAGE_STATE = """
var done = arguments[arguments.length - 1];
var img = document.querySelector("img");
function report() {
  // The header's table, the body's, then the mail's own.
  var tables = document.querySelectorAll("table"), inner = tables.length > 2 ? tables[2] : null;
  var rows = inner ? Array.prototype.map.call(inner.rows, function (r) {
    return Array.prototype.map.call(r.cells, function (c) { return c.textContent.trim(); });
  }) : [];
  var link = document.querySelector("td a[href^='http']");
  done({picture: img ? [img.complete, img.naturalWidth, img.naturalHeight, img.getAttribute("src")] : null,
        rows: rows, link: link ? [link.getAttribute("href"), link.textContent] : null,
        text: document.body.innerText});
}
if (!img || img.complete) report(); else { img.onload = report; img.onerror = report; }
"""

failures = []


def check(what, got, want):
    if got != want:
        failures.append("%s: got %r, want %r" % (what, got, want))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="stowline-rich-") as root:
        box = Sandbox(root, DetachMethodEvalString='Text("Subject")', TextFileNameEvalString='Text("Subject")')
        status, output = box.archive_dxl(args.cli, DXL, "Work")
        if status != 0:
            print("stowline archive-view: %d\n%s" % (status, output))
            return 1
        folder = box.archive("Work")
        with open(os.path.join(folder, "_Attachments~", "Quarterly plan", "image001.png"), "rb") as f:
            check("the picture's file holds its stored bytes", f.read(), PICTURE)
        with Browser() as browser:
            browser.open("file://" + urllib.parse.quote(os.path.join(folder, "Quarterly plan.htm")))
            state = browser.run_async(PAGE_STATE)
            check("the picture loaded at its size", state["picture"],
                  [True, 60, 30, "_Attachments~\\Quarterly plan\\image001.png"])
            check("the table's rows", state["rows"], [["Q1", "100"], ["Q2", "200"]])
            check("the link", state["link"], ["https://example.com/plan?q=1&r=2", "the plan's site"])
            for line in ["Here is the chart:", "Details on the plan's site.", "Regards"]:
                if line not in state["text"]:
                    failures.append("the page's text lacks %r" % line)
            shot = os.path.join(args.out, "rich-page.png")
            browser.screenshot(shot)
            print("screenshot: " + shot)
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
