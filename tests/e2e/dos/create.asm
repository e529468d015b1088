; CREATE REPORT FILE: "create new file" (AH=5Bh) on FILE, as a DOS program
; takes a lock: it fails with error 80 (file exists) when DOS finds the
; name taken. The file is left open, as its holder keeps it.
%include "report.inc"
main:
        mov     ah, 5Bh
        xor     cx, cx              ; a normal file
        mov     dx, [file_name]
        int     21h
        call    result
        jmp     report
