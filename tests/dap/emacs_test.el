;;; emacs_test.el --- virk-dap driven by Emacs dap-mode in batch  -*- lexical-binding: t -*-

;; Run as: emacs --batch -l emacs_test.el, with VIRK_DAP, VIRK_TARGET and
;; VIRK_SOURCE_DIR set. Each step waits a bounded time for what dap-mode tells it;
;; a step that fails or times out names itself and exits non-zero.

(require 'package)
(package-initialize)
;; dap-mode keeps its breakpoints in the user's Emacs folder; keep them in a scratch one.
(setq user-emacs-directory (file-name-as-directory (make-temp-file "virk-emacs" t)))
(require 'dap-mode)

(defvar virk-step "loading")
(defconst virk-step-seconds 20)
(defconst virk-dap (getenv "VIRK_DAP"))
(defconst virk-program
  (file-truename (expand-file-name "examples/subroutine.spin" (getenv "VIRK_SOURCE_DIR"))))

(defun virk-fail (format-string &rest args)
  (message "FAIL in step \"%s\": %s" virk-step (apply #'format format-string args))
  (kill-emacs 1))

;; Nothing may hang: the whole run is bounded, whatever a step does.
(run-at-time 120 nil (lambda () (virk-fail "the whole run took over 120 s")))

(defun virk-wait (what predicate)
  "Waits until PREDICATE gives non-nil and returns it; fails naming WHAT after a while."
  (let ((deadline (+ (float-time) virk-step-seconds))
        result)
    (while (not (setq result (funcall predicate)))
      (when (> (float-time) deadline)
        (virk-fail "no %s within %d s" what virk-step-seconds))
      (accept-process-output nil 0.05))
    result))

(defun virk-request (session command &rest args)
  "Sends COMMAND through dap-mode's session and returns the response's body."
  (let (response)
    (dap--send-message (dap--make-request command args)
                       (lambda (r) (setq response (or r :none)))
                       session)
    (virk-wait (format "response to %s" command) (lambda () response))
    (unless (and (hash-table-p response) (gethash "success" response))
      (virk-fail "%s failed: %s" command
                 (if (hash-table-p response) (gethash "message" response) response)))
    (gethash "body" response)))

(defun virk-stopped-at (session line)
  "Waits for SESSION to stop with its top frame on LINE of the program; returns the frame."
  (let ((frame (virk-wait
                (format "stop at line %d" line)
                (lambda ()
                  (let ((thread (dap--debug-session-thread-id session)))
                    (and thread
                         (car (gethash thread (dap--debug-session-thread-stack-frames session)))))))))
    (let ((path (gethash "path" (gethash "source" frame)))
          (at (gethash "line" frame)))
      (unless (and (equal path virk-program) (eql at line))
        (virk-fail "stopped at %s:%s, expected %s:%d" path at virk-program line)))
    frame))

(defun virk-step (name)
  (setq virk-step name)
  (message "step: %s" name))

(dap-register-debug-provider
 "virk"
 (lambda (conf) (plist-put conf :dap-server-path (list virk-dap))))

(condition-case err
    (let (session frame)
      (virk-step "launch with stopOnEntry")
      (dap-debug (list :type "virk" :request "launch" :name "virk emacs test"
                       :simulate virk-program :stopOnEntry t))
      (setq session (virk-wait "session" #'dap--cur-session))
      (virk-stopped-at session 16)

      (virk-step "set a breakpoint on line 18")
      (find-file virk-program)
      (goto-char (point-min))
      (forward-line 17)
      (dap-breakpoint-add)
      (let ((planted (virk-wait "setBreakpoints response"
				(lambda () (gethash virk-program (dap--debug-session-breakpoints session))))))
	(unless (and (= (length planted) 1) (gethash "verified" (car planted))
                     (eql (gethash "line" (car planted)) 18))
	  (virk-fail "breakpoint not verified on line 18: %S" (mapcar #'ht->alist planted))))

      (virk-step "continue to the breakpoint")
      (dap-continue session (dap--debug-session-thread-id session))
      (setq frame (virk-stopped-at session 18))

      (virk-step "read a variable")
      (let* ((scopes (gethash "scopes" (virk-request session "scopes" :frameId (gethash "id" frame))))
             (labels (or (seq-find (lambda (s) (equal (gethash "name" s) "Labels")) scopes)
			 (virk-fail "no Labels scope among %S" (mapcar (lambda (s) (gethash "name" s)) scopes))))
             (vars (gethash "variables"
                            (virk-request session "variables"
					  :variablesReference (gethash "variablesReference" labels))))
             (n (or (seq-find (lambda (v) (equal (gethash "name" v) "n")) vars)
                    (virk-fail "no variable n"))))
	;; The loop's count has just been loaded.
	(unless (string-match-p "\\`\\$0000000A +10\\'" (gethash "value" n))
	  (virk-fail "n is %S, expected $0000000A 10" (gethash "value" n))))

      (virk-step "evaluate in the REPL")
      (let ((result (gethash "result" (virk-request session "evaluate" :expression "n + 4"
                                                    :context "repl" :frameId (gethash "id" frame)))))
	(unless (string-match-p "\\`\\$0000000E +14\\'" result)
	  (virk-fail "n + 4 gave %S, expected $0000000E 14" result)))

      (virk-step "step over the call")
      (dap-next session)
      (virk-stopped-at session 19)

      (virk-step "disconnect")
      (dap-disconnect session)
      (virk-wait "end of the adapter" (lambda () (not (dap--session-running session))))
      (let ((proc (dap--debug-session-proc session)))
	(virk-wait "adapter exit" (lambda () (memq (process-status proc) '(exit signal))))
	(unless (and (eq (process-status proc) 'exit) (= (process-exit-status proc) 0))
	  (virk-fail "virk-dap ended with %s %s" (process-status proc) (process-exit-status proc))))

      (message "PASS: dap-mode drove virk-dap through launch, breakpoint, continue, variables, evaluate, step, disconnect")
      (kill-emacs 0))
  (error (virk-fail "%s" (error-message-string err))))

;;; emacs_test.el ends here
