# Archive Selected with deletion armed on a Cyrillic Windows desktop (Wine in ru_RU.UTF-8, ANSI
# code page 1251), on two mails whose subjects and bodies mix Cyrillic, Greek, Chinese, Japanese,
# emoji and Latin-1 accents (tests/data/mail-unicode): both pages are written, each holds only
# ASCII bytes, and read as HTML it shows its mail's subject and every line of its body, whatever
# the code page lacks; both mails are deleted.
# Run by its own test (wine_unicode_locale) with LANG and LC_ALL set to ru_RU.UTF-8 for every
# Wine process of the run, and with its own mailbox (SNAPSHOT); MAIL_DIR holds the mails.
prepare() {
  # The code page Wine gives a process follows the locale of the process, not of the wineserver
  # (ACP_PROBE prints it); the scenario runs only where it is the Cyrillic one.
  local acp
  acp=$(timeout 60 "$WINE" "$(winpath "$ACP_PROBE")" | tr -d '\r')
  expect_eq "ANSI code page of a process in $LANG" 1251 "$acp"
  set_setting "$C/Stowline/Stowline.ini" BasePath 'C:\Archive'
  set_setting "$C/Stowline/Stowline.ini" DelMsgAfterArc 1
  mkdir -p "$C/Archive"
}
HOST_SCRIPT='load C:\Notes\mail.snapshot mail.nsf
command 0 view ($All) select 1 2
save C:\Notes\mail.snapshot mail.nsf
clean
dialog "Confirm Archive and Remove Messages"
  press OK
dialog WARNING
  press OK'
EXPECTED='AddInMenus "stowline.dll"
load "stowline.dll" ok
database "mail.nsf" loaded
command 0 in "($All)", selected 2298 2306
box "Confirm Archive and Remove Messages" flags 0x21 "Please confirm you wish to archive and then remove selected messages from mailbox."
  press OK
box "WARNING" flags 0x31 "WARNING: Archiving documents from a view will also remove those documments from all of the folders they exist in.\n\nDo you wish to continue?"
  press OK
refresh message
key down Alt
key down E
key up E
key down D
key up D
key up Alt
command 0 result 0
stand-in clean
end'
# The page of a mail: its file exists; its bytes are ASCII (characters beyond it are character
# references); the text they give holds the mail's subject and each line of its body exactly.
check_page() {  # page, mail file
  python3 - "$1" "$2" <<'EOF' || fail "page $(basename "$1") does not carry $(basename "$2")"
import email, email.policy, html, sys
page, mail = sys.argv[1], sys.argv[2]
data = open(page, "rb").read()
try:
    text = html.unescape(data.decode("ascii"))
except UnicodeDecodeError as e:
    around = data[max(0, e.start - 40):e.start + 40]
    sys.exit(f"{page}: byte 0x{data[e.start]:02X} at offset {e.start} is not ASCII: ...{around!r}... "
             f"(read as Windows-1251: {around.decode('cp1251', 'replace')!r})")
with open(mail, "rb") as f:
    message = email.message_from_binary_file(f, policy=email.policy.default)
wanted = [message["subject"]] + [line for line in message.get_body(("plain",)).get_content().splitlines() if line.strip()]
missing = [line for line in wanted if line not in text]
for line in missing:
    print(f"{page}: missing {line!r}", file=sys.stderr)
sys.exit(1 if missing else 0)
EOF
}
check() {
  local view="$C/Archive/All Documents"
  local pages
  pages=$(cd "$view" 2>/dev/null && find . -maxdepth 1 -name '*.htm' | LC_ALL=C sort | sed 's|^\./||')
  # The file names end in the mails' universal IDs (by the default formula, Subject and the ID):
  # what a subject becomes in a file name is the formula's business, not this test's.
  local first second
  first=$(printf '%s\n' "$pages" | grep ' 35DFC7EB9CB1BCF05068D974ADD52FC8\.htm$' || true)
  second=$(printf '%s\n' "$pages" | grep ' 739149E333637279439601209061E983\.htm$' || true)
  expect_eq "number of pages" 2 "$(printf '%s\n' "$pages" | grep -c '\.htm$' || true)"
  if [ -n "$first" ]; then
    check_page "$view/$first" "$MAIL_DIR/cyrillic-cjk-emoji.eml"
  else
    fail "no page of the first mail in: $pages"
  fi
  if [ -n "$second" ]; then
    check_page "$view/$second" "$MAIL_DIR/greek-quotes-qp.eml"
  else
    fail "no page of the second mail in: $pages"
  fi
  # Both mails are gone, from every view and folder.
  expect_eq "documents left" "view 2294 (\$All)
view 2302 (\$Inbox)" "$(docs_left)"
}
