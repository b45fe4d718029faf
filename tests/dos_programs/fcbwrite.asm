; Creates the file its argument names through the FCB DOS parsed from it
; (PSP:005Ch) and writes one record, "x". Exits 0; 1 when the file cannot
; be created, 2 when the record cannot be written.
        org 100h
start:  mov dx, record               ; the DTA: the PSP's FCB reaches 0080h
        mov ah, 1Ah
        int 21h
        mov dx, 5Ch
        mov ah, 16h
        int 21h
        or al, al
        jnz .no_file
        mov word [5Ch + 0Eh], 1
        mov dx, 5Ch
        mov ah, 15h
        int 21h
        mov bl, al
        mov dx, 5Ch
        mov ah, 10h
        int 21h
        or bl, bl
        jnz .no_record
        mov ax, 4C00h
        int 21h
.no_file:
        mov ax, 4C01h
        int 21h
.no_record:
        mov ax, 4C02h
        int 21h

record  db 'x'
