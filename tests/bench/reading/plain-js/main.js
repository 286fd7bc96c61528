// The reading list's filter box written straight against the DOM: the reference the
// framework's list is measured against. Each book's row is built once and kept; a filter takes
// out the rows that stop matching and puts back those that match again, in title order, leaving
// the others where they are.
"use strict";

(async function () {
  const list = document.querySelector("ul.books");
  const filter = document.querySelector("input.filter");
  const answer = await fetch("/api/books");
  const { books } = await answer.json();
  // Titles compared as the app compares them: by code unit, the first of equals first.
  books.sort((x, y) => (x.title < y.title ? -1 : x.title > y.title ? 1 : 0));

  const rows = books.map((book) => {
    const row = document.createElement("li");
    row.className = "book";
    const read = document.createElement("input");
    read.className = "read";
    read.type = "checkbox";
    const title = document.createElement("a");
    title.className = "title";
    title.href = "/book/" + book.id;
    title.textContent = book.title;
    const author = document.createElement("span");
    author.className = "author";
    author.textContent = book.author;
    row.append(read, title, author);
    const folded = { title: book.title.toLowerCase(), author: book.author.toLowerCase() };
    return { row, ...folded, shown: false };
  });

  // From the last row up, so that the row a returning one goes before is known.
  function show(text) {
    const part = text.toLowerCase();
    let next = null;
    for (let i = rows.length - 1; i >= 0; i--) {
      const r = rows[i];
      const wanted = r.title.includes(part) || r.author.includes(part);
      if (wanted) {
        if (!r.shown) list.insertBefore(r.row, next);
        next = r.row;
      } else if (r.shown) {
        r.row.remove();
      }
      r.shown = wanted;
    }
  }
  filter.addEventListener("input", () => show(filter.value));
  show(filter.value);
  document.querySelector("p.count").textContent = "0 of " + books.length + " read";
})();
