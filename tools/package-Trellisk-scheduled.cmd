@echo off
rem Runs Trellisk.exe in its own folder as a scheduled task: without a
rem keyboard, its lines added to Trellisk.log after a line with the date and
rem time, and its exit status after them. Exits with that status.
setlocal
pushd "%~dp0"
if errorlevel 1 exit /b 1
>> Trellisk.log echo run started %DATE% %TIME%
"%~dp0Trellisk.exe" < NUL >> Trellisk.log 2>&1
set "status=%errorlevel%"
rem The prompt that ends a run has no line end of its own.
>> Trellisk.log echo.
>> Trellisk.log echo exit status %status%
popd
exit /b %status%
