#!/usr/bin/env python3
"""A mail's subject written to run a script from the archive's index: CJK letters, a bullet,
then a quote and brackets that would close the index data's string and row and start a script
if a browser decoded the data in a code page in which the escaping backslash joins the
character before it. The mail is archived with the index by the command line and the index
page opened in headless Chromium: no script of the subject may run, and the row must show the
subject as the mail has it."""

import argparse
import os
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from Sandbox import Sandbox, one_mail  # noqa: E402
from WebDriver import Browser  # noqa: E402

SUBJECT = "\u30c6\u30b9\u30c8\u8868\u793a \u2022 \"]];window.PWN=1;x=[0,//"

DXL = one_mail("Eve <eve@example.com>", SUBJECT, '   <par def="1">hello</par>')

STATE = """
var done = arguments[arguments.length - 1];
requestAnimationFrame(function () { requestAnimationFrame(function () {
  var rows = document.querySelectorAll("#pages tbody tr"), subjects = [];
  for (var i = 0; i < rows.length; i++) subjects.push(rows[i].cells[2].textContent);
  done({pwned: typeof window.PWN !== "undefined", subjects: subjects, charset: document.characterSet});
}); });
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    args = parser.parse_args()
    failures = []
    with tempfile.TemporaryDirectory(prefix="stowline-hostile-") as root:
        box = Sandbox(root, DetachMethodEvalString="UNID", TextFileNameEvalString="UNID", WriteIndex="1")
        status, output = box.archive_dxl(args.cli, DXL, "Work")
        if status != 0:
            print("stowline archive-view: %d\n%s" % (status, output))
            return 1
        index = box.archive("Work\\index.htm")
        with Browser() as browser:
            browser.open("file://" + urllib.parse.quote(index))
            state = browser.run_async(STATE)
        if state["pwned"]:
            failures.append("the subject's script ran")
        if state["subjects"] != [SUBJECT]:
            failures.append("the rows show %r, not the subject %r" % (state["subjects"], SUBJECT))
        if state["charset"] != "UTF-8":
            failures.append("the index was read as %s" % state["charset"])
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
