@ECHO OFF
REM Writes the configuration of the program directory given as %1,
REM unless one is there already from an earlier installation.
IF NOT EXIST %1DEMO.CFG COPY A:\CONFIG\DEMO.INI %1DEMO.CFG
