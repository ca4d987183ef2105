"""A scratch machine for the command line, as the browser tests use it: drive C: holding
C:\\Config (the settings) and C:\\Archive, the registry pointing the add-in at C:\\Config and an
empty notes.ini, all below a root folder; and the command line run there."""

import os
import subprocess
from xml.sax.saxutils import escape

SETTINGS = {
    "BasePath": "C:\\Archive",
    "DelMsgAfterArc": "0",
    "DelViewFoldersAfterArc": "0",
    "PromptDelMsg": "0",
    "PromptDelViewFolders": "0",
}


class Sandbox:
    def __init__(self, root, **settings):
        """Makes the machine below `root`; `settings` add to or replace the standard ones."""
        self.root = root
        self.drive = os.path.join(root, "c")
        os.makedirs(os.path.join(self.drive, "Config"))
        os.makedirs(os.path.join(self.drive, "Archive"))
        with open(os.path.join(root, "registry.reg"), "wb") as f:
            f.write(b"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Corvane\\Stowline]\r\n"
                    b"\"ConfigPath\"=\"C:\\\\Config\"\r\n")
        lines = ["[Stowline Settings]"] + ["%s=%s" % kv for kv in dict(SETTINGS, **settings).items()]
        with open(os.path.join(self.drive, "Config", "Stowline.ini"), "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode())
        open(os.path.join(root, "notes.ini"), "w").close()

    def archive(self, path):
        """C:\\Archive\\`path` on the host."""
        return os.path.join(self.drive, "Archive", *path.split("\\"))

    def run(self, cli, arguments, **environment):
        """Runs the command line; its exit status and what it printed."""
        env = dict(os.environ, STOWLINE_DRIVE_C=self.drive, STOWLINE_REGISTRY=os.path.join(self.root, "registry.reg"),
                   NOTES_INI=os.path.join(self.root, "notes.ini"), **environment)
        done = subprocess.run([cli] + arguments, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, errors="replace")
        return done.returncode, done.stdout

    def archive_dxl(self, cli, dxl, view, **environment):
        """Writes the database file `dxl` and archives its view; the exit status and output."""
        db = os.path.join(self.root, "mail.dxl")
        with open(db, "w", encoding="utf-8") as f:
            f.write(dxl)
        return self.run(cli, ["archive-view", "--db", db, "--view", view], **environment)


def one_mail(sender, subject, body):
    """A database file (DXL) of one mail in the folder Work: `sender` and `subject` as text,
    `body` the rich text's DXL after its paragraph definition 1."""
    return """<?xml version="1.0" encoding="UTF-8"?>
<database xmlns="http://www.lotus.com/dxl" version="9.0" replicaid="85258EC9001D4368" title="mail">
 <note class="document">
  <noteinfo noteid="8FA" unid="0D31AA1C1CEEB49A69FC5EA14366D54F" sequence="1">
   <created><datetime>20261210T101500,00+01</datetime></created>
  </noteinfo>
  <item name="Form" summary="true"><text>Memo</text></item>
  <item name="From" summary="true" names="true"><text>%s</text></item>
  <item name="Subject" summary="true"><text>%s</text></item>
  <item name="PostedDate"><datetime>20261210T101500,00+01</datetime></item>
  <item name="Body"><richtext>
   <pardef id="1"/>
%s
  </richtext></item>
 </note>
 <folder name="Work">
  <noteinfo noteid="8FE" unid="85258EC9001D436885258EC9001DA036" sequence="1"/>
  <item name="$TITLE" summary="true"><text>Work</text></item>
  <item name="$Flags" summary="true"><text>F</text></item>
  <entries xmlns="urn:stowline:dxl"><entry id="8FA"/></entries>
 </folder>
</database>
""" % (escape(sender), escape(subject), body)
