// The table benchmark written straight against the DOM: the reference the framework's version
// is measured against. Rows are cloned from one template row, and one listener on the table
// body serves every row's two links.
"use strict";

(function () {
  const adjectives = ["pretty", "large", "big", "small", "tall", "short", "long", "handsome",
    "plain", "quaint", "clean", "elegant", "easy", "angry", "crazy", "helpful", "mushy", "odd",
    "unsightly", "adorable", "important", "inexpensive", "cheap", "expensive", "fancy"];
  const colours = ["red", "yellow", "blue", "green", "pink", "brown", "purple", "brown", "white",
    "black", "orange"];
  const nouns = ["table", "chair", "house", "bbq", "desk", "car", "pony", "cookie", "sandwich",
    "burger", "pizza", "mouse", "keyboard"];

  // The same xorshift as the framework's version, so both draw labels at the same cost.
  let state = 1;
  function below(count) {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) % count;
  }
  function label() {
    return adjectives[below(adjectives.length)] + " " + colours[below(colours.length)] + " " +
        nouns[below(nouns.length)];
  }

  const tbody = document.getElementById("tbody");
  const template = document.createElement("tr");
  template.innerHTML = '<td class="col-md-1"></td><td class="col-md-4"><a></a></td>' +
      '<td class="col-md-1"><a><span class="glyphicon glyphicon-remove" aria-hidden="true">' +
      '</span></a></td><td class="col-md-6"></td>';

  let rows = [];  // {id, label, element, labelText}
  let nextId = 1;
  let selected = null;

  function makeRow(id) {
    const element = template.cloneNode(true);
    const idCell = element.firstChild;
    const link = idCell.nextSibling.firstChild;
    const text = label();
    idCell.textContent = id;
    link.textContent = text;
    const row = { id: id, label: text, element: element, link: link };
    element.row = row;
    return row;
  }

  function append(count) {
    const fragment = document.createDocumentFragment();
    const start = rows.length;
    for (let i = 0; i < count; i++) {
      const row = makeRow(nextId++);
      rows.push(row);
      fragment.appendChild(row.element);
    }
    tbody.appendChild(fragment);
    return start;
  }

  function clear() {
    tbody.textContent = "";
    rows = [];
    selected = null;
  }

  function select(row) {
    if (selected === row) return;
    if (selected) selected.element.className = "";
    row.element.className = "danger";
    selected = row;
  }

  function remove(row) {
    const at = rows.indexOf(row);
    if (at < 0) return;
    rows.splice(at, 1);
    row.element.remove();
    if (selected === row) selected = null;
  }

  const actions = {
    run: function () { clear(); append(1000); },
    runlots: function () { clear(); append(10000); },
    add: function () { append(1000); },
    update: function () {
      for (let i = 0; i < rows.length; i += 10) {
        const row = rows[i];
        row.label += " !!!";
        row.link.textContent = row.label;
      }
    },
    clear: clear,
    swaprows: function () {
      if (rows.length <= 998) return;
      const a = rows[1];
      const b = rows[998];
      const afterB = b.element.nextSibling;
      tbody.insertBefore(b.element, a.element);
      tbody.insertBefore(a.element, afterB);
      rows[1] = b;
      rows[998] = a;
    },
  };

  for (const id of Object.keys(actions)) {
    document.getElementById(id).addEventListener("click", function (event) {
      event.preventDefault();
      actions[id]();
    });
  }

  tbody.addEventListener("click", function (event) {
    const link = event.target.closest("a");
    if (!link) return;
    event.preventDefault();
    const element = link.closest("tr");
    if (link.parentNode.classList.contains("col-md-4")) {
      select(element.row);
    } else {
      remove(element.row);
    }
  });
})();
