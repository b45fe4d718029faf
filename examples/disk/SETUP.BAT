@ECHO OFF
REM Install command of the program directory, given as %1 (C:\DEMO\).
SET DEMO=%1
FOR %%F IN (%DEMO%*.EXE) DO ECHO Installed %%F
REM A configuration that an earlier installation left is kept unless the
REM user takes the one of this disk (K after ten seconds without a key).
IF NOT EXIST %DEMO%DEMO.CFG GOTO write
CHOICE /C:KR /T:K,10 Keep your settings (K) or take those of the disk (R)
IF NOT ERRORLEVEL 2 GOTO done
:write
COPY A:\CONFIG\DEMO.INI %DEMO%DEMO.CFG
:done
SET DEMO=
