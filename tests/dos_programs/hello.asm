; Prints a line through INT 21h/09h and exits with code 3.
        org 100h
        mov ah, 09h
        mov dx, message
        int 21h
        mov ax, 4C03h
        int 21h
message db 'Hello from DOS', 13, 10, '$'
