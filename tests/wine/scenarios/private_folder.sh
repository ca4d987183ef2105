# Archive View/Folder on a private folder kept in the desktop file, with deletion of mail and
# folder armed: the client names the desktop file as the view's file. The folder's title, kind
# and documents are read there (its note ID names the shared folder ProjectsOld in the mail
# file, which stays, with its mail); its documents, those of Projects, are archived into
# "Private Projects" and deleted from the mail file, and the private folder alone is removed.
prepare() {
  set_setting "$C/Stowline/Stowline.ini" BasePath 'C:\Archive'
  set_setting "$C/Stowline/Stowline.ini" DelMsgAfterArc 1
  set_setting "$C/Stowline/Stowline.ini" DelViewFoldersAfterArc 1
  mkdir -p "$C/Archive"
  cp "$DESKTOP_SNAPSHOT" "$C/Notes/desktop.snapshot"
}
# The database the client shows is the one loaded last.
HOST_SCRIPT='load C:\Notes\desktop.snapshot desktop8.ndk
load C:\Notes\mail.snapshot mail.nsf
command 1 view "Private Projects" private desktop8.ndk
save C:\Notes\mail.snapshot mail.nsf
save C:\Notes\desktop.snapshot desktop8.ndk
clean
dialog "Confirm Archive and Remove Folder"
  press OK'
EXPECTED='AddInMenus "stowline.dll"
load "stowline.dll" ok
database "desktop8.ndk" loaded
database "mail.nsf" loaded
command 1 in "Private Projects" (private, "desktop8.ndk")
box "Confirm Archive and Remove Folder" flags 0x21 "Please confirm you wish to archive this folder and remove it from the mailbox."
  press OK
key down Escape
key up Escape
command 1 result 0
stand-in clean
end'
check() {
  local att="Attachment 6B04982337FF6B258E6F5471D39D264D"
  local mime="MIME test 1 C509496238464F385537D65CD45B687A"
  expect_eq "archive tree" "Private Projects
Private Projects/$att.htm
Private Projects/$mime.htm
Private Projects/_Attachments~
Private Projects/_Attachments~/$att
Private Projects/_Attachments~/$att/some.doc
Private Projects/_Attachments~/$mime
Private Projects/_Attachments~/$mime/favicon.png" "$(archive_tree)"
  # The two documents of Projects are gone; Projects\2004 and ProjectsOld, whose note ID the
  # private folder shares, keep their mail and every shared folder stays; the desktop file
  # holds no folder any more.
  expect_eq "documents left" "view 2294 (\$All) 2322 2330 2298 2306
document 2298 Attachment
view 2302 (\$Inbox) 2298 2306
document 2306 Multipart Mixed
view 2314 Projects
document 2322 In One Ear
view 2326 Projects\\2004 2322
document 2330 test Sun, 14 Oct 2012 16:09:01 -0700
view 2334 ProjectsOld 2330" "$(docs_left)"
  expect_eq "desktop" "" "$("$NOTES_MAILBOX" list "$C/Notes/desktop.snapshot")"
}
