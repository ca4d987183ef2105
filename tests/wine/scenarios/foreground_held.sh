# Another program's window holds the foreground when the run is over: Archive Selected with
# deletion armed archives and deletes the two selected mails and asks the client to refresh
# its view, but no key reaches the other program (nor the client, which is not in front): the
# completion message is shown instead, owned by the client's window. Each box, and the run
# itself (too short for a progress window), keeps the client's window disabled.
prepare() {
  set_setting "$C/Stowline/Stowline.ini" BasePath 'C:\Archive'
  set_setting "$C/Stowline/Stowline.ini" DelMsgAfterArc 1
  mkdir -p "$C/Archive"
}
HOST_SCRIPT='load C:\Notes\mail.snapshot mail.nsf
watch enabled
window other
command 0 view ($All) select 2 4
save C:\Notes\mail.snapshot mail.nsf
clean
dialog "Confirm Archive and Remove Messages"
  press OK
dialog WARNING
  press OK
dialog "Stowline"
  press OK'
EXPECTED='AddInMenus "stowline.dll"
load "stowline.dll" ok
database "mail.nsf" loaded
watching whether the NOTES window is enabled
another program in front
command 0 in "($All)", selected 2310 2298
client disabled
box "Confirm Archive and Remove Messages" flags 0x21 "Please confirm you wish to archive and then remove selected messages from mailbox."
  press OK
client enabled
client disabled
box "WARNING" flags 0x31 "WARNING: Archiving documents from a view will also remove those documments from all of the folders they exist in.\n\nDo you wish to continue?"
  press OK
client enabled
client disabled
client enabled
refresh message
client disabled
box "Stowline" flags 0x00 "Documents Archived. Hit F9 in Lotus Notes to refresh view display"
  press OK
client enabled
command 0 result 0
stand-in clean
end'
check() {
  expect_eq "documents left" "view 2294 (\$All) 2322 2330 2318 2306
view 2302 (\$Inbox) 2306
document 2306 Multipart Mixed
view 2314 Projects 2318
document 2318 Attachment
document 2322 In One Ear
view 2326 Projects\\2004 2322
document 2330 test Sun, 14 Oct 2012 16:09:01 -0700
view 2334 ProjectsOld 2330" "$(docs_left)"
}
