// The team's buzzer: joins by the token in the page's address, answers the
// program's pings with this phone's clock, and sends a press stamped with
// the moment the finger touched the button. For a question every team
// answers at once it shows the letters to choose from, and for a stake the
// answering team's menu.
// the moment the finger touched the button. On the hall's one link (/o) it
// asks for the PIN and the team first, then keeps the team's own token (never
// the PIN) to rejoin by after a reload.
"use strict";
(function () {
  var hallLink = location.pathname === "/o";
  var token = hallLink ? storedToken() : location.pathname.split("/").pop();
  var pinToSend = "";
  var buzz = document.getElementById("buzz");
  var team = document.getElementById("team");
  var outcome = document.getElementById("outcome");
  var status = document.getElementById("status");
  var socket = null;
  var stopped = false; // the program said this phone may not rejoin
  var attempts = 0;
  var retry = null;
  // This phone's own id, kept by the browser across reloads, so that the
  // presenter can block a phone without blocking the whole network.
  var device = "";
  try {
    device = localStorage.getItem("quizdraw.device") || "";
    if (!/^[0-9a-f]{32}$/.test(device)) {
      var bytes = new Uint8Array(16);
      if (window.crypto && crypto.getRandomValues) crypto.getRandomValues(bytes);
      else for (var i = 0; i < 16; i++) bytes[i] = Math.floor(Math.random() * 256);
      device = "";
      for (var j = 0; j < 16; j++) device += (bytes[j] < 16 ? "0" : "") + bytes[j].toString(16);
      localStorage.setItem("quizdraw.device", device);
    }
  } catch (e) {
    device = ""; // private browsing without storage: the address stands for the phone
  }

  function storedToken() {
    try {
      var kept = localStorage.getItem("quizdraw.token") || "";
      return /^[A-Za-z0-9_-]{22}$/.test(kept) ? kept : "";
    } catch (e) {
      return "";
    }
  }
  function keepToken(value) {
    try {
      if (value) localStorage.setItem("quizdraw.token", value);
      else localStorage.removeItem("quizdraw.token");
    } catch (e) { /* without storage the PIN is asked again after a reload */ }
  }
  var joinForm = document.getElementById("join");
  var pinBox = document.getElementById("pin");
  var pinLabel = document.getElementById("pinlabel");
  var pinOk = document.getElementById("pinok");
  var teamList = document.getElementById("teams");
  // The PIN form, or the team buttons once the PIN was right.
  function askPin(text) {
    buzz.hidden = true;
    joinForm.hidden = false;
    pinBox.hidden = false;
    pinOk.hidden = false;
    pinLabel.textContent = "请输入大屏上的 6 位 PIN";
    teamList.textContent = "";
    pinBox.value = "";
    say(text || "");
  }
  function askTeam(teams) {
    pinBox.hidden = true;
    pinOk.hidden = true;
    pinLabel.textContent = "请选择你们的队伍";
    teamList.textContent = "";
    teams.forEach(function (name) {
      var b = document.createElement("button");
      b.type = "button";
      b.textContent = name;
      b.addEventListener("click", function () { send({ t: "pick", team: name }); say("正在加入…"); });
      teamList.appendChild(b);
    });
    say("");
  }
  joinForm.addEventListener("submit", function (event) {
    event.preventDefault();
    var pin = pinBox.value.replace(/\s/g, "");
    if (!/^[0-9]{6}$/.test(pin)) { say("PIN 是 6 位数字，请照大屏上的输入。"); return; }
    pinToSend = pin;
    pinBox.value = "";
    stopped = false;
    if (socket && socket.readyState === WebSocket.OPEN) { send({ t: "pin", pin: pinToSend, device: device }); pinToSend = ""; }
    else connect();
    say("正在核对 PIN…");
  });

  // Milliseconds on a clock that never steps while the page lives. Older
  // Safari has no timeOrigin: the page's start by the wall clock stands in.
  var origin = performance.timeOrigin || (Date.now() - performance.now());
  function now() { return origin + performance.now(); }
  function say(text) { status.textContent = text; }
  function send(message) {
    if (socket && socket.readyState === WebSocket.OPEN)
      socket.send(JSON.stringify(message));
  }
  function setOpen(open) { buzz.classList.toggle("open", !!open); }

  // A question every team answers at once: the letters only; the choice
  // stays on this phone until 提交, and the program says when it took it.
  var padBox = document.getElementById("pad");
  var lettersBox = document.getElementById("letters");
  var submitButton = document.getElementById("submit");
  var stakesBox = document.getElementById("stakes");
  var stakeList = document.getElementById("stakeList");
  var pad = { letters: "", multiple: false, open: false, submitted: "" };
  var chosen = "";
  function showBuzz() { buzz.hidden = !padBox.hidden || !stakesBox.hidden; }
  function padStatus() {
    if (pad.submitted) return "已提交：" + pad.submitted;
    if (!pad.open) return "这题已不再收答案";
    return pad.multiple ? "可以选几个，选好后按“提交”" : "选一个，选好后按“提交”";
  }
  function drawPad() {
    var shown = pad.submitted || chosen;
    var buttons = lettersBox.querySelectorAll("button");
    for (var i = 0; i < buttons.length; i++) {
      var letter = buttons[i].getAttribute("data-letter");
      buttons[i].classList.toggle("chosen", shown.indexOf(letter) >= 0);
      buttons[i].disabled = !pad.open;
    }
    submitButton.disabled = !pad.open || !chosen;
    say(padStatus());
  }
  function choose(letter) {
    if (!pad.open) return;
    if (!pad.multiple) chosen = letter;
    else if (chosen.indexOf(letter) >= 0) chosen = chosen.replace(letter, "");
    else chosen += letter;
    drawPad();
  }
  function setPad(m) {
    var letters = typeof m.letters === "string" ? m.letters : "";
    if (letters !== pad.letters) {
      chosen = "";
      while (lettersBox.firstChild) lettersBox.removeChild(lettersBox.firstChild);
      for (var i = 0; i < letters.length; i++) {
        var b = document.createElement("button");
        b.type = "button";
        b.textContent = letters[i];
        b.setAttribute("data-letter", letters[i]);
        b.addEventListener("click", choose.bind(null, letters[i]));
        lettersBox.appendChild(b);
      }
    }
    pad = { letters: letters, multiple: !!m.multiple, open: !!m.open, submitted: m.submitted || "" };
    padBox.hidden = !letters;
    showBuzz();
    if (letters) { outcome.textContent = ""; drawPad(); }
  }
  submitButton.addEventListener("click", function () {
    if (!pad.open || !chosen) return;
    submitButton.disabled = true;
    send({ t: "answer", choice: chosen });
  });
  function setStakes(m) {
    while (stakeList.firstChild) stakeList.removeChild(stakeList.firstChild);
    var stakes = Array.isArray(m.stakes) ? m.stakes : [];
    function add(text, message) {
      var b = document.createElement("button");
      b.type = "button";
      b.textContent = text;
      b.addEventListener("click", function () { send(message); });
      stakeList.appendChild(b);
    }
    for (var i = 0; i < stakes.length; i++) add("押 " + stakes[i] + " 分", { t: "stake", value: stakes[i] });
    if (stakes.length && m.pass) add("弃权", { t: "stake", pass: true });
    stakesBox.hidden = !stakes.length;
    showBuzz();
    if (stakes.length) say("请选这一题押多少分");
  }

  function connect() {
    if (stopped || (socket && socket.readyState <= WebSocket.OPEN))
      return;
    // On the hall's link nothing is sent before the PIN or a kept token.
    if (hallLink && !token && !pinToSend)
      return askPin();
    clearTimeout(retry);
    socket = new WebSocket((location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/ws");
    socket.onopen = function () {
      if (token) {
        send({ t: "hello", token: token, device: device });
        say("正在加入…");
      } else {
        send({ t: "pin", pin: pinToSend, device: device });
        pinToSend = "";
      }
    };
    socket.onmessage = function (event) {
      var m;
      try { m = JSON.parse(event.data); } catch (e) { return; }
      if (m.t === "ping") {
        send({ t: "pong", id: m.id, clock: now() });
      } else if (m.t === "teams") {
        askTeam(m.teams || []);
      } else if (m.t === "pin") {
        askPin(m.text);
      } else if (m.t === "welcome") {
        attempts = 0;
        if (hallLink && m.token) { token = m.token; keepToken(token); }
        joinForm.hidden = true;
        buzz.hidden = false;
        team.textContent = m.team;
        setOpen(m.open);
        say(m.open ? "已加入，抢答开始，按红色按钮抢答" : "已加入，等待主持人开始抢答");
      } else if (m.t === "open") {
        setOpen(m.open);
        // The letters or the stakes keep their own line while they are up.
        if (!buzz.hidden) {
          if (m.open) outcome.textContent = "";
          say(m.open ? "抢答开始，按红色按钮抢答" : "等待主持人开始抢答");
        }
      } else if (m.t === "outcome") {
        outcome.textContent = m.text;
        if (!padBox.hidden) drawPad();
      } else if (m.t === "pad") {
        setPad(m);
      } else if (m.t === "stakes") {
        setStakes(m);
      } else if (m.t === "closed" && hallLink && m.again === "pin") {
        // The kept token was renewed: the PIN again.
        token = "";
        keepToken("");
        stopped = true; // until the PIN is given again
        askPin("这一队的链接换过了，请输入大屏上的 PIN 重新加入。");
      } else if (m.t === "closed") {
        stopped = true;
        setOpen(false);
        say(m.text);
      }
    };
    socket.onclose = function () {
      socket = null;
      setOpen(false);
      if (stopped) return;
      if (hallLink && !token) return askPin("连接断开了，请重新输入 PIN。");
      say("连接断开，正在重新连接…");
      retry = setTimeout(connect, Math.min(5000, 300 * Math.pow(2, attempts++)));
    };
  }

  function press(event) {
    event.preventDefault();
    // The event's own time is when the finger came down, not when this ran.
    // Older browsers give it since 1970 instead of since the page began.
    var stamp = event.timeStamp;
    var at = stamp > 1e12 ? stamp : stamp > 0 ? origin + stamp : now();
    buzz.classList.add("down");
    send({ t: "press", clock: at });
  }
  function lift() { buzz.classList.remove("down"); }
  if (window.PointerEvent) {
    buzz.addEventListener("pointerdown", press);
    buzz.addEventListener("pointerup", lift);
    buzz.addEventListener("pointercancel", lift);
  } else {
    buzz.addEventListener("touchstart", press);
    buzz.addEventListener("touchend", lift);
    buzz.addEventListener("mousedown", press);
    buzz.addEventListener("mouseup", lift);
  }
  // A locked screen may have closed the connection without a word.
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "visible") connect();
  });
  window.addEventListener("online", connect);
  connect();
})();
