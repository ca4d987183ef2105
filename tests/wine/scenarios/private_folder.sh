# Archive View/Folder on a private folder kept in the desktop file, with deletion of mail and
# folder armed: the client names the desktop file as the view's file. A view's documents are
# read only from the database that holds the view, so the command refuses it with the reason
# before it asks anything: nothing is archived, no mail is deleted and every folder stays.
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
dialog "Stowline"
  press OK'
EXPECTED='AddInMenus "stowline.dll"
load "stowline.dll" ok
database "desktop8.ndk" loaded
database "mail.nsf" loaded
command 1 in "Private Projects" (private, "desktop8.ndk")
box "Stowline" flags 0x00 "This view/folder is kept in your desktop file, not in the database, and Notes reads a view'"'"'s documents only from the file that holds the view. Nothing was archived; select its documents and use Archive Selected instead."
  press OK
command 1 result 0
stand-in clean
end'
check() {
  expect_eq "archive tree" "" "$(archive_tree)"
  expect_eq "documents left" "view 2294 (\$All) 2322 2310 2330 2298 2318 2306
document 2298 Attachment
view 2302 (\$Inbox) 2298 2306
document 2306 Multipart Mixed
document 2310 MIME test 1
view 2314 Projects 2310 2318
document 2318 Attachment
document 2322 In One Ear
view 2326 Projects\\2004 2322
document 2330 test Sun, 14 Oct 2012 16:09:01 -0700
view 2334 ProjectsOld 2330" "$(docs_left)"
  expect_eq "desktop" "view 2338 Private Projects 2310 2318" "$("$NOTES_MAILBOX" list "$C/Notes/desktop.snapshot")"
}
