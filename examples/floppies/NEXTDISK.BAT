@ECHO OFF
REM Waits until disk 2 of the set is in drive A:, as installers on
REM floppies do. It is on both disks, so it reads on with either.
:ASK
IF EXIST A:\DISK2.ID GOTO DONE
ECHO Please insert disk 2 in drive A:
PAUSE
GOTO ASK
:DONE
