#!/bin/sh
# The sample package's full installation as a shell installer built on
# dialog would do it: the same screens in the same order (drive, title, mode,
# the information file, package, paths, the question, the end) and the same
# files copied into the same directories.
#
#   bench/dialog_installer.sh DISK C-FOLDER
#
# DISK is a copy of the sample distribution disk, C-FOLDER the folder that
# stands for drive C:. Ends 1 on a refused answer, like the installer.
set -e
disk=$1
drive_c=$2

drive=$(dialog --stdout --inputbox "Enter Destination drive" 8 40 "")
case $drive in
  c|C) ;;
  *) exit 1 ;;
esac
dialog --msgbox "Demo Suite 2.1

  S E T U P   P R O G R A M

This program installs the package on your hard disk.

HIT ANY KEY" 12 60
mode=$(dialog --stdout --menu "Choice ?" 10 40 2 1 Install 2 Deinstall)
[ "$mode" = 1 ] || exit 1
# Esc (status 255) leaves the text box as its EXIT button does.
dialog --title "About this package" --textbox "$disk/README.TXT" 22 76 || true
package=$(dialog --stdout --menu "Choice ?" 10 60 2 \
  1 "Full installation: program, tools and data" 2 "Program files only")
[ "$package" = 1 ] || exit 1
paths=$(dialog --stdout --form "Installation paths" 12 60 3 \
  "Program directory" 1 1 "C:\\DEMO\\" 1 20 30 0 \
  "Tools directory" 2 1 "BIN" 2 20 30 0 \
  "Data directory" 3 1 "DATA" 3 20 30 0)
dialog --yesno "Installation paths OK ?" 6 40

program=$drive_c/DEMO
tools=$program/$(echo "$paths" | sed -n 2p)
data=$program/$(echo "$paths" | sed -n 3p)
mkdir -p "$program" "$tools" "$data"
clear
cp -r "$disk/PROG/." "$program/"
[ -e "$program/DEMO.CFG" ] || cp "$disk/CONFIG/DEMO.INI" "$program/DEMO.CFG"
cp "$disk"/DATA/*.DAT "$data/"
dialog --msgbox "Installation is complete." 6 40
cp "$disk/CONFIG/WELCOME.TXT" "$program/"
