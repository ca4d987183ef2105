# A second pick while a run's progress window shows: Archive View/Folder on a folder of 150
# mails (20 ms a note) with deletion of mail armed. While the progress window shows, the menu
# about to show gets every item greyed, and a pick of Archive Selected reaches the client's
# window (disabled for the run) and gets one box owned by it, without a second run. The run
# then archives and deletes every mail once, and the client is asked to refresh its view.
MAILS=150
prepare() {
  set_setting "$C/Stowline/Stowline.ini" BasePath 'C:\Archive'
  set_setting "$C/Stowline/Stowline.ini" DelMsgAfterArc 1
  mkdir -p "$C/Archive"
  local i
  for ((i = 1; i <= MAILS; i++)); do
    printf 'From sender@example.com Mon Mar  1 10:00:00 2004\nFrom: Sender <sender@example.com>\nTo: rcpt@example.com\nSubject: Bulk %d\nDate: Mon, 1 Mar 2004 10:00:00 +0000\nMessage-ID: <bulk%d@example.com>\n\nBody of mail %d.\n\n' "$i" "$i" "$i"
  done > bulk.mbox
  "$NOTES_MAILBOX" build "$C/Notes/mail.snapshot" --folder Bulk bulk.mbox
}
HOST_SCRIPT='load C:\Notes\mail.snapshot mail.nsf
setup 100
pace 20
command 1 view Bulk
save C:\Notes\mail.snapshot mail.nsf
clean
dialog "Stowline Archiving"
  menu 0x9
  pick 0
dialog "Stowline"
  press OK'
normalize() { sed -E -e '/^setup [0-9]+: /d'; }
EXPECTED='AddInMenus "stowline.dll"
load "stowline.dll" ok
database "mail.nsf" loaded
pace 20 ms
command 1 in "Bulk"
dialog "Stowline Archiving"
  menu 0x9
state 0x09: result 0, 0 greyed, 1 greyed, 2 greyed
  pick 0
pick 0, the client disabled
command 0 in "Bulk"
box "Stowline" flags 0x30 "Stowline is still busy with the command you started. Please wait until it has finished."
  press OK
command 0 result 0
refresh message
command 1 result 0
stand-in clean
end'
check() {
  local pages
  pages=$(cd "$C/Archive/Bulk" && ls -- *.htm | grep -c .)
  expect_eq "pages, one for each mail" "$MAILS" "$pages"
  local listing
  listing=$(docs_left)
  expect_eq "documents left" "0" "$(grep -c '^document ' <<<"$listing" || true)"
}
