; SETUPINF.COM, the DOS program of the sample disk: SETUPINF DIR\ writes
; the file SETUP.INF into the program directory DIR\ and says so. Exits 0,
; or 1 when the file cannot be written. Assembled with nasm -f bin.
        org 100h
        mov si, 81h                  ; the command tail
        mov di, path
.skip:  lodsb
        cmp al, ' '
        je .skip
        cmp al, 9
        je .skip
.copy:  cmp al, 13                   ; the directory ends at the tail's end or a blank
        je .named
        cmp al, ' '
        je .named
        cmp di, path + 64
        jae .named
        stosb
        lodsb
        jmp .copy
.named: cmp di, path                 ; no directory: the current one
        je .file
        cmp byte [di - 1], '\'
        je .file
        mov al, '\'
        stosb
.file:  mov si, file_name
        mov cx, file_name_length
        rep movsb                    ; "SETUP.INF", 0
        mov byte [di - 1], '$'       ; the path as a $-ended text for the message
        mov ah, 09h
        mov dx, writing
        int 21h
        mov dx, path
        int 21h
        mov dx, crlf
        int 21h
        mov byte [di - 1], 0
        mov dx, path
        xor cx, cx
        mov ah, 3Ch                  ; create
        int 21h
        jc .failed
        mov bx, ax
        mov dx, contents
        mov cx, contents_length
        mov ah, 40h                  ; write
        int 21h
        jc .failed
        cmp ax, contents_length
        jne .failed
        mov ah, 3Eh                  ; close
        int 21h
        jc .failed
        mov ax, 4C00h
        int 21h
.failed:
        mov ah, 09h
        mov dx, cannot
        int 21h
        mov ax, 4C01h
        int 21h

writing   db 'Demo Suite 2.1 setup: writing $'
cannot    db 'Cannot write the setup file', 13, 10, '$'
crlf      db 13, 10, '$'
file_name db 'SETUP.INF', 0
file_name_length equ $ - file_name
contents  db '[Demo Suite]', 13, 10, 'Version=2.1', 13, 10, 'Setup=done', 13, 10
contents_length equ $ - contents
path      times 80 db 0
