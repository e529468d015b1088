; DELETE REPORT FILE: "delete file" (AH=41h) on FILE, as a DOS program
; gives a lock back.
%include "report.inc"
main:
        mov     ah, 41h
        mov     dx, [file_name]
        int     21h
        call    result
        jmp     report
