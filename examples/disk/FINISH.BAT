@ECHO OFF
REM Follow-up call: leaves a welcome note in the program directory %1.
COPY A:\CONFIG\WELCOME.TXT %1
